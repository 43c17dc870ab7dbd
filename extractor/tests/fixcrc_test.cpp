// romdig fixcrc over sample images in each byte order.
#include "commands/fixcrc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "sample_rom.h"
#include "test_platform.h"
#include "test_support.h"

namespace romdig {
namespace {

using test::ByteVector;
using test::readBytes;
using test::ScratchDir;
using test::writeBytes;

namespace fs = std::filesystem;

// Runs the command against string streams so a test sees only the returned status, and the error
// text when err is given. The tests below expect 0 when the words are right or were written, 1
// when a check finds them wrong, and 2 when nothing could be done.
int fixcrc(const std::string& image, bool check, CicChoice cic = CicChoice::automatic, std::string* err = nullptr) {
    std::ostringstream out, errors;
    const int status = runFixcrc({.image = image, .cic = cic, .check = check}, out, errors);
    if (err) *err = errors.str();
    return status;
}

// Builds a 0x200000-byte image with a 0x2000-byte boot resource and a 0x100000-byte resource whose
// third field is true. The boot code kind is optional, and it is stored in the given byte order.
// Only the image bytes are returned.
ByteVector sampleImage(std::optional<CicKind> kind, romgen::ByteOrder order) {
    std::vector<romgen::Resource> resources = {{"boot", romgen::sampleContents(1, 0x2000)},
                                               {"code", romgen::sampleContents(2, 0x100000), true}};
    romgen::Layout layout;
    layout.bootCode = kind;
    layout.imageSize = 0x200000;  // room for the checksummed megabyte
    layout.order = order;
    return romgen::buildRom(resources, layout).image;
}

TEST(Fixcrc, WritesTheWordsInPlaceInEachByteOrder) {
    ScratchDir dir;
    for (auto order : {romgen::ByteOrder::big, romgen::ByteOrder::pairSwapped, romgen::ByteOrder::wordReversed}) {
        const ByteVector correct = sampleImage(CicKind::cic6103, order);
        ByteVector damaged = correct;
        // One byte is flipped in each of the two words, so both words must be rewritten for the
        // result to equal correct again.
        damaged[0x11] ^= 0x5A;  // in every order 0x10-0x17 hold the two words
        damaged[0x16] ^= 0x01;
        writeBytes("game.rom", damaged);
        // Windows files have no permission bits to keep.
        const bool permissions = test::hasPosixFiles();
        // Mode 0640 is set before the fix so the later comparison shows that rewriting the file
        // keeps its mode.
        if (permissions)
            fs::permissions("game.rom", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

        // A check on the damaged image reports 1 and must leave every byte as it was.
        EXPECT_EQ(fixcrc("game.rom", true), 1);
        EXPECT_EQ(readBytes("game.rom"), damaged) << "--check writes nothing";
        // Fixing returns 0 and must restore the exact bytes of the correct image, not just some
        // self-consistent pair of words.
        EXPECT_EQ(fixcrc("game.rom", false), 0);
        EXPECT_EQ(readBytes("game.rom"), correct);
        if (permissions) {
            EXPECT_EQ(fs::status("game.rom").permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        }
        EXPECT_EQ(fixcrc("game.rom", true), 0);
        // Only game.rom may remain in the scratch folder after the fix and the two checks.
        EXPECT_EQ(std::distance(fs::directory_iterator("."), {}), 1) << "a temporary file was left";
    }
}

TEST(Fixcrc, NothingDoneWithoutAKnownBootCodeOrAUsableImage) {
    ScratchDir dir;
    ByteVector image = sampleImage(std::nullopt, romgen::ByteOrder::big);
    writeBytes("game.z64", image);
    std::string err;
    // With automatic choice and no known boot code, the run fails with 2, tells the user about
    // --cic and leaves the file untouched.
    EXPECT_EQ(fixcrc("game.z64", false, CicChoice::automatic, &err), 2);
    EXPECT_NE(err.find("--cic"), std::string::npos) << err;
    EXPECT_EQ(readBytes("game.z64"), image);
    EXPECT_EQ(fixcrc("game.z64", true, CicChoice::automatic), 2);

    // Named, the kind is used whatever the boot code.
    EXPECT_EQ(fixcrc("game.z64", false, CicChoice::cic6102), 0);
    // After fixing with a named kind, a check with the same kind passes even though the boot code
    // is still unknown.
    EXPECT_EQ(fixcrc("game.z64", true, CicChoice::cic6102), 0);
    EXPECT_NE(readBytes("game.z64"), image);

    if (test::hasPosixFiles()) {
        fs::create_symlink("game.z64", "link.z64");
        // Fixing through a symbolic link is refused with 2, and the link is still a link
        // afterwards.
        EXPECT_EQ(fixcrc("link.z64", false, CicChoice::cic6105), 2);
        EXPECT_TRUE(fs::is_symlink("link.z64"));
    }

    // An image of 0x100FFF bytes is refused with 2 even when a kind is named.
    writeBytes("short.z64", ByteVector(0x100FFF, 0x80));
    EXPECT_EQ(fixcrc("short.z64", false, CicChoice::cic6102), 2);
    EXPECT_EQ(fixcrc("absent.z64", false), 2);
}

TEST(ParseCicKind, AcceptsAutoAndTheFiveKinds) {
    EXPECT_EQ(parseCicKind("auto"), CicChoice::automatic);
    EXPECT_EQ(parseCicKind("6105"), CicChoice::cic6105);
    // Only the exact spellings are accepted, so letter case, a trailing space, the empty string
    // and an unlisted number all give nullopt.
    for (const char* bad : {"", "6104", "Auto", "6102 ", "x"}) EXPECT_EQ(parseCicKind(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace romdig
