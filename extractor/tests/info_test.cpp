// romdig info over sample images, as text and as JSON.
#include "commands/info.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

#include "digest.h"
#include "sample_rom.h"
#include "test_platform.h"
#include "test_support.h"

namespace romdig {
namespace {

using test::ByteVector;
using test::ScratchDir;
using test::writeBytes;

// Holds the exit status with everything the command wrote to standard output and standard error.
struct Shown {
    int status;
    std::string out, err;
};

// Runs the command against string streams, so nothing reaches the console and both outputs can be
// searched.
Shown info(const std::string& image, bool json) {
    std::ostringstream out, err;
    const int status = runInfo({.image = image, .json = json}, out, err);
    return {status, out.str(), err.str()};
}

// Like the fixcrc sample but with a third 0x3000-byte resource. It returns the whole Built value,
// so tests can use tableOffset as well as the image bytes.
romgen::Built sampleImage(std::optional<CicKind> kind, romgen::ByteOrder order) {
    std::vector<romgen::Resource> resources = {{"boot", romgen::sampleContents(1, 0x2000)},
                                               {"code", romgen::sampleContents(2, 0x100000), true},
                                               {"data", romgen::sampleContents(3, 0x3000)}};
    romgen::Layout layout;
    layout.bootCode = kind;
    layout.imageSize = 0x200000;  // room for the checksummed megabyte
    layout.order = order;
    return romgen::buildRom(resources, layout);
}

// Formats eight upper-case digits, matching how the text output shows the file-table offset.
std::string hex8(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

TEST(Info, ShowsHeaderBootCodeTablesAndHashes) {
    ScratchDir dir;
    const romgen::Built built = sampleImage(CicKind::cic6105, romgen::ByteOrder::pairSwapped);
    writeBytes("game.v64", built.image);
    // Digests are taken over the bytes exactly as written to game.v64, so the shown hashes are of
    // the stored, pair-swapped file.
    const ImageDigests digests = digestImage(built.image);

    const Shown text = info("game.v64", false);
    ASSERT_EQ(text.status, 0) << text.err;
    // Each expected line is searched for as a substring, so the order of lines and any extra lines
    // are not checked. The table offset expected is 16 less than built.tableOffset.
    for (const std::string& line : std::vector<std::string>{"Byte order:     pair-swapped (v64)\n", "Title:          ROMGEN SAMPLE\n",
                                   "Game code:      NRGE\n", "Region:         E (North America)\n",
                                   "Revision:       0\n", "Boot code:      6105 (CRC-32 98bc2c86)\n",
                                   " (matches)\n", "MD5:            " + digests.md5 + "\n",
                                   "SHA-1:          " + digests.sha1 + "\n",
                                   "File table:     at 0x" + hex8(built.tableOffset - 16) + ", 4 rows, 1 compressed, 0 without data\n",
                                   "Name database:  at 0x00001000, 3 names\n"})
        EXPECT_NE(text.out.find(line), std::string::npos) << line << "in\n" << text.out;

    const Shown shown = info("game.v64", true);
    ASSERT_EQ(shown.status, 0) << shown.err;
    // parse throws on output that is not one JSON document, which fails the test.
    const auto j = nlohmann::json::parse(shown.out);
    EXPECT_EQ(j["byte_order"], "v64");
    EXPECT_EQ(j["size"], built.image.size());
    EXPECT_EQ(j["title"], "ROMGEN SAMPLE");
    EXPECT_EQ(j["game_code"], "NRGE");
    EXPECT_EQ(j["region"], "E");
    EXPECT_EQ(j["revision"], 0);
    EXPECT_EQ(j["boot_code"]["kind"], "6105");
    EXPECT_EQ(j["checksum"]["matches"], true);
    // Stored and computed checksums must agree, matching the matches flag above.
    EXPECT_EQ(j["checksum"]["stored"], j["checksum"]["computed"]);
    EXPECT_EQ(j["file_table"]["rows"], 4);
    EXPECT_EQ(j["file_table"]["compressed_rows"], 1);
    EXPECT_EQ(j["name_database"]["names"], 3);
    EXPECT_EQ(j["md5"], digests.md5);
    EXPECT_EQ(j["sha1"], digests.sha1);
}

// Fields that cannot be had are shown as such, and the run still succeeds.
TEST(Info, MissingFieldsAndUnknownBootCode) {
    ScratchDir dir;
    writeBytes("plain.z64", sampleImage(std::nullopt, romgen::ByteOrder::big).image);
    Shown shown = info("plain.z64", true);
    ASSERT_EQ(shown.status, 0) << shown.err;
    auto j = nlohmann::json::parse(shown.out);
    // With no known boot code, kind and matches are null instead of guesses, and the run still
    // returns 0.
    EXPECT_TRUE(j["boot_code"]["kind"].is_null());
    EXPECT_TRUE(j["checksum"]["matches"].is_null());
    EXPECT_NE(info("plain.z64", false).out.find("(not checked: unknown boot code)"), std::string::npos);

    // Eight bytes hold only the leading word and zeros: the order is still detected, but the
    // header fields and the table cannot be read.
    writeBytes("stub.z64", {0x80, 0x37, 0x12, 0x40, 0, 0, 0, 0});
    shown = info("stub.z64", true);
    ASSERT_EQ(shown.status, 0) << shown.err;
    j = nlohmann::json::parse(shown.out);
    EXPECT_TRUE(j["title"].is_null());
    EXPECT_TRUE(j["checksum"]["stored"].is_null());
    EXPECT_TRUE(j["file_table"].is_null());
    EXPECT_EQ(j["byte_order"], "z64");
    // The text form shows "(missing)" where the JSON form gives null.
    EXPECT_NE(info("stub.z64", false).out.find("Title:          (missing)\n"), std::string::npos);

    EXPECT_EQ(info("absent.z64", false).status, 2);
    // A missing file and a directory both give status 2.
    EXPECT_EQ(info(".", true).status, 2);
}

// Whatever the file name holds, the output stays one valid JSON object.
TEST(Info, JsonEscapesTheFileName) {
    SKIP_WITHOUT_POSIX_FILES("File names with quotes, control characters or bytes that are not UTF-8");
    ScratchDir dir;
    // One name holds a quote, a backslash, a tab and a newline, which JSON must escape. The other
    // holds the single byte 0xE9, which is not valid UTF-8.
    for (const std::string name : {"quote\"back\\slash\ttab\nline.z64", "latin\xE9.z64"}) {
        writeBytes(name, {0x80, 0x37, 0x12, 0x40});
        const Shown shown = info(name, true);
        ASSERT_EQ(shown.status, 0) << shown.err;
        const auto j = nlohmann::json::parse(shown.out);
        // Names that are valid UTF-8 come back unchanged. For the other name, the bad byte is
        // expected as the three bytes of U+FFFD.
        if (name.find('"') != std::string::npos)
            EXPECT_EQ(j["image"], name);
        else
            EXPECT_EQ(j["image"], "latin\xEF\xBF\xBD.z64");  // not UTF-8: U+FFFD in its place
    }
}

}  // namespace
}  // namespace romdig
