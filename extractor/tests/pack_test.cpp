// romdig pack over sample images: an untouched folder gives the image back, edited
// files come back out of the packed image, and files that cannot be packed stop it.
#include "commands/pack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "checksum.h"
#include "commands/fixcrc.h"
#include "image.h"
#include "naming.h"
#include "process.h"
#include "sample_rom.h"
#include "test_platform.h"
#include "test_support.h"

namespace romdig {
namespace {

namespace fs = std::filesystem;
using test::ByteVector;
using test::readBytes;
using test::ScratchDir;
using test::writeBytes;

// Rows: 0 plain, 1 compressed (edited to outgrow its place), 2 plain and a map by its
// first bytes, 3 compressed (edited to shrink), 4 compressed in two blocks, 5 plain
// (edited), 6 plain and large enough for the checksummed megabyte.
std::vector<romgen::Resource> packResources() {
    // Sample bytes whose first bytes are forced to `head`, so the extractor treats the row as a
    // scene or map by its content.
    auto startingWith = [](std::initializer_list<std::uint8_t> head, std::uint64_t seed, std::size_t size) {
        ByteVector data = romgen::sampleContents(seed, size);
        std::copy(head.begin(), head.end(), data.begin());
        return data;
    };
    // The third field marks a compressed row and the fourth the number of Yaz0 blocks; rows are
    // indexed 0 to 6 in this order, as the tests rely on.
    return {{"boot", romgen::sampleContents(1, 0x2000)},
            {"spot00_scene", startingWith({0x15, 0x00}, 2, 0x3000), true},
            {"spot00_room_0", startingWith({0x16, 0x00}, 3, 0x1800)},
            {"ovl_En_Door", romgen::sampleContents(4, 0x4000), true},
            {"object_box", romgen::sampleContents(5, 0x2400), true, 2},
            {"misc", romgen::sampleContents(6, 0x1230)},
            {"code", romgen::sampleContents(7, 0x100000)}};
}

// The image and the row words buildRom reports for it.
struct Built {
    ByteVector image;  // in the order asked for
    std::vector<romgen::Row> rows;
};

// The resources stay the same each time, so only names, table position, byte order and boot code
// vary between builds.
Built buildSample(bool names, bool tablesAtEnd, romgen::ByteOrder order,
                  std::optional<CicKind> bootCode = CicKind::cic6102) {
    romgen::Layout layout;
    layout.withNames = names;
    layout.tablesAtEnd = tablesAtEnd;
    layout.order = order;
    layout.bootCode = bootCode;
    const romgen::Built built = romgen::buildRom(packResources(), layout);
    return {built.image, built.rows};
}

// `bytes` turned big endian, in the order `image` is stored in (by default, their own).
ByteVector bigEndianOf(ByteVector bytes, const ByteVector& image = {}) {
    // The byte order is detected from `image` when one is given, otherwise from `bytes`. Plain
    // files cut from a swapped image need the whole image's order, because a short file cannot be
    // told apart on its own.
    if (const auto order = detectByteOrder(image.empty() ? bytes : image)) toBigEndian(bytes, *order);
    return bytes;
}

// Batch and quiet, so no question can stall the child process; a failure prints its output and
// errors.
void extract(const std::string& image, const std::string& folder) {
    const auto run = test::runProcess(ROMDIG_PATH, {"-b", "-q", image, "-o", folder}, "");
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
}

struct PackRun {
    int status;
    std::string out, err;
};

// Runs pack in-process and captures both streams, so the tests can check for messages and for
// silence.
PackRun pack(PackOptions options) {
    std::ostringstream out, err;
    const int status = runPack(options, out, err);
    return {status, out.str(), err.str()};
}

// Table files are left out: they are rewritten on each extraction and depend on the image's name,
// so they would never compare equal.
std::map<std::string, ByteVector> filesIn(const fs::path& folder) {
    std::map<std::string, ByteVector> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.size() < 3 || name.substr(name.size() - 3) != ".db") files[name] = readBytes(entry.path());
    }
    return files;
}

// The one file of `folder` named `stem`, or `stem` and an extension.
std::string fileOf(const fs::path& folder, const std::string& stem) {
    // A name with a space is a decoded block file ("<stem>.zactor 0") and is skipped unless it
    // equals `stem` exactly. If several names match, the last one met wins, so callers pass stems
    // that match once.
    std::string found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name == stem || (name.rfind(stem + ".", 0) == 0 && name.find(' ') == std::string::npos)) found = name;
    }
    return found;
}

// A fixed-seed linear congruential generator taking the top byte of each state. The output is
// repeatable between calls, so one call can write a file and a later one can check it, and it
// hardly compresses, so a block filled with it outgrows its stored place.
ByteVector noise(std::size_t size) {
    ByteVector bytes(size);
    std::uint32_t state = 12345;
    for (auto& b : bytes) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

// Returns the eight characters after the marker, in lowercase to match lowerHex8 file names, or an
// empty string when the marker is absent; the caller checks for eight characters.
std::string offsetAfter(const std::string& text, const std::string& marker) {
    const auto at = text.find(marker);
    if (at == std::string::npos) return "";
    std::string digits = text.substr(at + marker.size(), 8);
    for (char& c : digits) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return digits;
}

TEST(Pack, RoundTripsInEveryLayoutAndByteOrder) {
    ScratchDir dir;
    const struct {
        const char* what;
        bool names, tablesAtEnd;
    } layouts[] = {{"names", true, false}, {"by address", false, false}, {"tables at end", true, true}};
    const std::pair<romgen::ByteOrder, const char*> orders[] = {
        {romgen::ByteOrder::big, "game.z64"}, {romgen::ByteOrder::pairSwapped, "game.v64"}, {romgen::ByteOrder::wordReversed, "game.n64"}};
    // Three layouts times three byte orders, each built, extracted and packed in its own fresh
    // work folder.
    for (const auto& layout : layouts) {
        for (const auto& [order, imageName] : orders) {
            SCOPED_TRACE(std::string(layout.what) + " " + imageName);
            fs::remove_all("work");
            fs::create_directories("work/ex");
            fs::current_path("work");
            const Built built = buildSample(layout.names, layout.tablesAtEnd, order);
            writeBytes(imageName, built.image);
            extract(imageName, "ex");

            // Untouched: the image back, byte for byte, in big endian.
            PackRun run = pack({.image = imageName, .folder = "ex"});
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "");
            EXPECT_NE(run.out.find("Rows changed: 0, moved: 0\n"), std::string::npos) << run.out;
            // Pack always writes big endian, so a pack of an untouched folder matches the original
            // only once it has been turned big endian.
            EXPECT_TRUE(readBytes("game.packed.z64") == bigEndianOf(built.image));

            // A plain file edited, a decoded block shrunk in place, one that no longer fits.
            const auto stem = [&](std::size_t row, const char* name) {
                // By address, a row's files are named by its stored start, e.g. a start of 0x1A2B0
                // gives "0001a2b0".
                return layout.names ? std::string(name) : lowerHex8(built.rows[row].storedStart);
            };
            const std::string plain = fileOf("ex", stem(5, "misc"));
            const std::string shrunk = stem(3, "En_Door") + (layout.names ? ".zactor 0" : " 0");
            const std::string grown = stem(1, "spot00") + (layout.names ? ".zscene 0" : " 0");
            ByteVector bytes = readBytes("ex/" + plain);
            bytes[0x40] ^= 0x01;
            writeBytes("ex/" + plain, bytes);
            bytes = readBytes("ex/" + shrunk);
            ASSERT_EQ(bytes.size(), 0x4000u) << shrunk;
            // Zeroing everything past 0x1000 makes the row encode far smaller, so it shrinks and
            // stays in place.
            std::fill(bytes.begin() + 0x1000, bytes.end(), 0);
            writeBytes("ex/" + shrunk, bytes);
            ASSERT_EQ(readBytes("ex/" + grown).size(), 0x3000u) << grown;
            // Noise of the same 0x3000 bytes no longer compresses into the row's stored space, so
            // this row is the one that moves.
            writeBytes("ex/" + grown, noise(0x3000));

            run = pack({.image = imageName, .folder = "ex", .output = "edited.z64"});
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "");
            // Three rows changed (misc, En_Door, spot00) and only the one filled with noise moved.
            EXPECT_NE(run.out.find("Rows changed: 3, moved: 1\n"), std::string::npos) << run.out;
            EXPECT_NE(run.out.find(shrunk + ": "), std::string::npos) << run.out;
            EXPECT_NE(run.out.find(" bytes, in place at 0x"), std::string::npos) << run.out;
            const std::string movedTo = offsetAfter(run.out, "moved to 0x");
            ASSERT_EQ(movedTo.size(), 8u) << run.out;
            std::ostringstream fixcrcOut, fixcrcErr;
            // The checksum words of the edited image must check out against its boot code.
            EXPECT_EQ(runFixcrc({.image = "edited.z64", .check = true}, fixcrcOut, fixcrcErr), 0) << fixcrcOut.str();

            // Extracted again: every file as it was left (in big endian now), the moved
            // row under its new address when rows are named by address; only the stored
            // bytes of the two rows encoded anew differ.
            fs::create_directory("again");
            extract("edited.z64", "again");
            const auto before = filesIn("ex");
            const auto after = filesIn("again");
            EXPECT_EQ(before.size(), after.size());
            const std::string storedShrunk = fileOf("ex", stem(3, "En_Door"));
            const std::string storedGrown = fileOf("ex", stem(1, "spot00"));
            for (const auto& [name, content] : before) {
                // The stored files of the two re-encoded rows are skipped: their bytes come from
                // pack's own encoder, while their decoded block files are compared like any other.
                if (name == storedShrunk || name == storedGrown) continue;
                std::string now = name;
                // stem(1, "") is the old hex address; the moved row's files keep everything after
                // those eight digits but carry the new address.
                if (!layout.names && name.rfind(stem(1, ""), 0) == 0) now = movedTo + name.substr(8);
                ASSERT_TRUE(after.count(now)) << now;
                ByteVector expected = content;
                // Names with a space are decoded block files, which byte order does not touch;
                // plain files were cut in the source image's order and now come back big endian.
                if (name.find(' ') == std::string::npos) expected = bigEndianOf(expected, built.image);
                EXPECT_TRUE(after.at(now) == expected) << name;
            }
            // Steps back out of work so the next iteration's remove_all and create_directories act
            // on a folder beside the scratch root.
            fs::current_path("..");
        }
    }
}

// The image ends with its data: a row that outgrows its place grows it to 4 MiB, filled
// like the image's own end; the header row and the rows' words stay readable.
TEST(Pack, GrowsTheImageForAMovedRow) {
    ScratchDir dir;
    const Built built = buildSample(true, false, romgen::ByteOrder::big);
    // The image must start below 4 MiB for the growth to 4194304 bytes to be checked.
    ASSERT_LT(built.image.size(), 4u << 20);
    writeBytes("game.z64", built.image);
    extract("game.z64", "ex");
    writeBytes("ex/spot00.zscene 0", noise(0x3000));
    const PackRun run = pack({.image = "game.z64", .folder = "ex", .md5 = true});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Wrote game.packed.z64: 4194304 bytes\n"), std::string::npos) << run.out;
    // --md5 adds the MD5 before the SHA-1.
    const auto md5 = run.out.find("\nMD5:   "), sha1 = run.out.find("\nSHA-1: ");
    EXPECT_NE(sha1, std::string::npos) << run.out;
    EXPECT_LT(md5, sha1) << run.out;
    // The moved row lands at or past the old end of the image and on a 16-byte boundary.
    const std::uint64_t movedTo = std::stoull(offsetAfter(run.out, "moved to 0x"), nullptr, 16);
    EXPECT_GE(movedTo, built.image.size());
    EXPECT_EQ(movedTo % 16, 0u);
    fs::create_directory("again");
    extract("game.packed.z64", "again");
    // The re-extracted block equals the noise written, so the row's words were updated to the new
    // place.
    EXPECT_TRUE(readBytes("again/spot00.zscene 0") == noise(0x3000));
}

// Each file that cannot be packed: status 1, the file and the reason named, no output.
TEST(Pack, RefusesFilesItCannotPack) {
    ScratchDir dir;
    writeBytes("game.z64", buildSample(true, false, romgen::ByteOrder::big).image);
    extract("game.z64", "pristine");
    writeBytes("other.z64", buildSample(false, false, romgen::ByteOrder::big).image);
    extract("other.z64", "other");

    // Lengthens a file by `count` bytes of 0x5A.
    const auto append = [](const std::string& path, std::size_t count) {
        ByteVector bytes = readBytes(path);
        bytes.resize(bytes.size() + count, 0x5A);
        writeBytes(path, bytes);
    };
    // Changes one bit at offset 0x20, keeping the size.
    const auto flip = [](const std::string& path) {
        ByteVector bytes = readBytes(path);
        bytes[0x20] ^= 0x01;
        writeBytes(path, bytes);
    };
    const struct {
        const char* what;
        std::function<void()> damage;
        std::string message;
    } cases[] = {
        {"plain file missing", [] { fs::remove("ex/misc.zdata"); }, "ex/misc.zdata is missing"},
        {"decoded file missing", [] { fs::remove("ex/En_Door.zactor 0"); }, "ex/En_Door.zactor 0 is missing"},
        {"plain file too long", [&] { append("ex/misc.zdata", 1); }, "ex/misc.zdata is 4657 bytes, longer than its row's 4656"},
        {"decoded file larger than the row reserves", [&] { append("ex/En_Door.zactor 0", 1); },
         "ex/En_Door.zactor 0 holds 16385 bytes, more than the 16384 its row reserves"},
        {"a folder in the file's place",
         [] {
             fs::remove("ex/misc.zdata");
             fs::create_directory("ex/misc.zdata");
         },
         "ex/misc.zdata is a link or not a regular file"},
        {"a changed block of a row of two", [&] { flip("ex/box.zobj 0"); },
         "ex/box.zobj 0 changed, but its row is stored in 2 Yaz0 blocks"},
        {"changed stored bytes of a compressed row", [&] { flip("ex/En_Door.zactor"); },
         "ex/En_Door.zactor differs from the stored bytes in the image; change its decoded file 'En_Door.zactor 0'"},
        {"the table file of another image", [] {
             // Removed first: MinGW's copy_file does not honour overwrite_existing.
             fs::remove("ex/game.db");
             // other.db lists rows by address in another image, so its rows do not match game.z64.
             fs::copy_file("other/other.db", "ex/game.db");
         },
         "ex/game.db lists other rows than the file table of game.z64"},
    };
    // Each case starts from a fresh copy of the pristine extraction, so damage never carries over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all("ex");
        fs::copy("pristine", "ex");
        c.damage();
        const PackRun run = pack({.image = "game.z64", .folder = "ex"});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(fs::exists("game.packed.z64"));
    }

    // Symbolic links are only checked where the file system has them.
    if (test::hasPosixFiles()) {
        fs::remove_all("ex");
        fs::copy("pristine", "ex");
        fs::rename("ex/misc.zdata", "misc.zdata");
        fs::create_symlink("../misc.zdata", "ex/misc.zdata");
        const PackRun run = pack({.image = "game.z64", .folder = "ex"});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("ex/misc.zdata is a link or not a regular file"), std::string::npos) << run.err;
    }

    // A row that reserves more than pack encodes in one block: a decoded file past that
    // limit is refused by its size, never read in part. The row's end word is raised in
    // a copy of the image, which the folder's table file does not name.
    {
        const Built built = buildSample(true, false, romgen::ByteOrder::big);
        const romgen::Row door = built.rows[3];
        ByteVector rowWords(16);
        // The row's four words (start, end, stored start, stored end) are written big endian so
        // the row can be found in the image by its bytes.
        const std::uint32_t words[] = {door.start, door.end, door.storedStart, door.storedEnd};
        for (std::size_t i = 0; i < 4; ++i) writeBigEndian32(rowWords.data() + 4 * i, words[i]);
        ByteVector huge = built.image;
        const auto row = std::search(huge.begin(), huge.end(), rowWords.begin(), rowWords.end());
        ASSERT_NE(row, huge.end());
        // Raising the end word by 0x20000000 makes the row reserve 512 MiB, past pack's one-block
        // limit.
        writeBigEndian32(&*row + 4, door.start + 0x20000000);
        writeBytes("huge.z64", huge);
        fs::remove_all("ex");
        fs::copy("pristine", "ex");
        // 0x10000002 is 268435458 bytes, two more than the 268435456 (0x10000000) limit;
        // resize_file makes it without writing the bytes out.
        fs::resize_file("ex/En_Door.zactor 0", 0x10000002);
        const PackRun run = pack({.image = "huge.z64", .folder = "ex"});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("ex/En_Door.zactor 0 holds 268435458 bytes, more than the 268435456 pack encodes in one "
                               "block"),
                  std::string::npos)
            << run.err;
        EXPECT_FALSE(fs::exists("huge.packed.z64"));
    }
    // A name starting with a dot would be a temporary file left behind by a refused pack.
    for (const auto& entry : fs::directory_iterator("."))
        EXPECT_NE(entry.path().filename().string()[0], '.') << "a temporary file was left";
}

// Inputs pack cannot start from end with status 2, and no output appears.
TEST(Pack, RefusesAnImageOrFolderItCannotUse) {
    ScratchDir dir;
    const ByteVector image = buildSample(true, false, romgen::ByteOrder::big).image;
    writeBytes("game.z64", image);
    extract("game.z64", "ex");
    // Bytes that are all 'x' match no byte order of a ROM header.
    writeBytes("text.z64", ByteVector(0x2000, 'x'));
    // A header with no file table after it.
    writeBytes("boot.z64", ByteVector(image.begin(), image.begin() + 0x1000));  // header and boot code only
    const struct {
        const char* image;
        const char* folder;
        const char* message;
    } cases[] = {
        {"absent.z64", "ex", "cannot read absent.z64"},
        {"text.z64", "ex", "text.z64 is not a ROM image in any known byte order"},
        {"boot.z64", "ex", "no file table found in boot.z64"},
        {"game.z64", "nowhere", "cannot open the folder nowhere"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image + std::string(" ") + c.folder);
        const PackRun run = pack({.image = c.image, .folder = c.folder});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // No case may leave an output named ".packed".
    for (const auto& entry : fs::directory_iterator("."))
        EXPECT_EQ(entry.path().filename().string().find(".packed"), std::string::npos) << entry.path();
}

// A short plain file is padded with zeros, with a warning; the rest of its row is zero.
TEST(Pack, PadsAShortPlainFile) {
    ScratchDir dir;
    const Built built = buildSample(true, false, romgen::ByteOrder::big);
    writeBytes("game.z64", built.image);
    extract("game.z64", "ex");
    ByteVector misc = readBytes("ex/misc.zdata");
    // Cut to 0x100 = 256 bytes, well short of the row's 0x1230.
    misc.resize(0x100);
    writeBytes("ex/misc.zdata", misc);
    const PackRun run = pack({.image = "game.z64", .folder = "ex", .output = "out.z64"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("warning: ex/misc.zdata is 256 bytes, shorter than its row's 4656; padded with zeros."),
              std::string::npos) << run.err;
    const ByteVector packed = readBytes("out.z64");
    ByteVector expected = misc;
    // Expected: the 256 kept bytes, then zeros up to the row's 0x1230.
    expected.resize(0x1230, 0);
    // The image is big endian, so the row's stored start is also its offset in the packed output.
    const auto at = packed.begin() + built.rows[5].storedStart;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), at));
}

// Never the image, never an existing file without -f, never anything but a regular
// file, and a default name that is free.
TEST(Pack, OutputNamesAndTheChecksum) {
    ScratchDir dir;
    // No boot code, so pack finds no known kind to recompute the checksum with.
    const ByteVector image = buildSample(true, false, romgen::ByteOrder::big, std::nullopt).image;
    writeBytes("game.z64", image);
    extract("game.z64", "ex");
    ByteVector misc = readBytes("ex/misc.zdata");
    misc[0] ^= 0x01;
    writeBytes("ex/misc.zdata", misc);

    // Writing over the image is refused even with force.
    PackRun run = pack({.image = "game.z64", .folder = "ex", .output = "game.z64", .force = true});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("is the image itself"), std::string::npos) << run.err;
    writeBytes("taken.z64", {1, 2, 3});
    // Without force, an existing output stays as it was.
    run = pack({.image = "game.z64", .folder = "ex", .output = "taken.z64"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("taken.z64 exists; use -f to replace it."), std::string::npos) << run.err;
    EXPECT_TRUE(readBytes("taken.z64") == ByteVector({1, 2, 3}));
    fs::create_directory("folder.z64");
    // A folder at the output name is refused with or without force.
    for (bool force : {false, true}) {
        run = pack({.image = "game.z64", .folder = "ex", .output = "folder.z64", .force = force});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("folder.z64 is not a regular file"), std::string::npos) << run.err;
    }

    // No boot code of a known kind: the words are kept with a warning, unless a kind is named.
    writeBytes("game.packed.z64", {4, 5, 6});
    fs::create_directory("game.packed-2.z64");
    run = pack({.image = "game.z64", .folder = "ex"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("--cic"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("Wrote game.packed-3.z64: "), std::string::npos) << run.out;
    EXPECT_TRUE(readBytes("game.packed.z64") == ByteVector({4, 5, 6}));
    const ByteVector kept = readBytes("game.packed-3.z64");
    // With no known boot code the checksum words at 0x10 to 0x17 are copied unchanged.
    EXPECT_TRUE(std::equal(image.begin() + 0x10, image.begin() + 0x18, kept.begin() + 0x10));

    // With cic6103 named, pack writes checksum words with no warning, and fixcrc checking for the
    // same kind agrees.
    run = pack({.image = "game.z64", .folder = "ex", .output = "taken.z64", .cic = CicChoice::cic6103, .force = true});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::ostringstream out, err;
    EXPECT_EQ(runFixcrc({.image = "taken.z64", .cic = CicChoice::cic6103, .check = true}, out, err), 0) << out.str();
}

// Names and rows differ in number: the folder's table file, or else its files, tell
// whether the extraction named the rows.
TEST(Pack, FollowsTheExtractionsChoiceOfNames) {
    ScratchDir dir;
    romgen::Layout layout;
    // Two rows lack names, so names and rows differ in count, and pack must learn from the folder
    // whether names were used.
    layout.missingNames = 2;
    const ByteVector image = romgen::buildRom(packResources(), layout).image;
    writeBytes("game.z64", image);
    for (const char* names : {"use", "address"}) {
        SCOPED_TRACE(names);
        for (bool withTable : {true, false}) {
            fs::remove_all("ex");
            fs::remove("game.packed.z64");
            const auto extraction = test::runProcess(ROMDIG_PATH, {"-b", "-q", "--names", names, "game.z64", "-o", "ex"}, "");
            ASSERT_EQ(extraction.status, 0) << extraction.errors;
            // Without the table file, pack decides from the files' names alone.
            if (!withTable) fs::remove("ex/game.db");
            const PackRun run = pack({.image = "game.z64", .folder = "ex"});
            ASSERT_EQ(run.status, 0) << run.err;
            // Either way the untouched folder must give back the image byte for byte.
            EXPECT_TRUE(readBytes("game.packed.z64") == image);
        }
    }
}

TEST(Pack, FromTheCommandLine) {
    ScratchDir dir;
    const ByteVector image = buildSample(true, false, romgen::ByteOrder::big).image;
    writeBytes("game.z64", image);
    extract("game.z64", "ex");
    auto run = test::runProcess(ROMDIG_PATH, {"pack", "game.z64", "ex", "-o", "out.z64", "--md5"}, "");
    ASSERT_EQ(run.status, 0) << run.errors;
    // Stdout must begin with the summary line, so nothing is printed before it.
    EXPECT_EQ(run.output.rfind("Rows changed: 0, moved: 0\nWrote out.z64: ", 0), 0u) << run.output;
    EXPECT_NE(run.output.find("\nMD5:   "), std::string::npos) << run.output;
    EXPECT_TRUE(readBytes("out.z64") == image);
    // Without a FOLDER argument the command is refused with status 2 and its usage names FOLDER.
    run = test::runProcess(ROMDIG_PATH, {"pack", "game.z64"}, "");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("FOLDER"), std::string::npos) << run.errors;
}

// Two rows whose names give one file. A classic extraction leaves one file for both:
// it holds one of them, so an untouched folder changes neither, and an edit of it
// cannot be told to belong to either. A batch extraction writes the later row under
// its collision name, and pack reads that file for it.
TEST(Pack, RowsSharingAName) {
    ScratchDir dir;
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "plain");
        // ovl_Door and x_ovl_Door both map to Door.zactor under the naming rules, so rows 1 and 2
        // share a file name.
        const std::vector<romgen::Resource> resources = {{"boot", romgen::sampleContents(1, 0x2000)},
                                                         {"ovl_Door", romgen::sampleContents(2, 0x400), compressed},
                                                         {"x_ovl_Door", romgen::sampleContents(3, 0x600), compressed},
                                                         {"code", romgen::sampleContents(4, 0x100000)}};
        const romgen::Built built = romgen::buildRom(resources, {});
        writeBytes("game.z64", built.image);
        const std::string block = compressed ? " 0" : "";
        const auto edit = [](const std::string& path) {
            ByteVector bytes = readBytes(path);
            bytes[0] ^= 0x01;
            writeBytes(path, bytes);
            return bytes;
        };

        fs::remove_all("ex");
        // Without -b, --existing skip keeps the first file written under the shared name, so one
        // file stands for both rows.
        const auto classic = test::runProcess(ROMDIG_PATH, {"-q", "--existing", "skip", "-o", "ex", "game.z64"}, "");
        ASSERT_EQ(classic.status, 0) << classic.output << classic.errors;
        PackRun run = pack({.image = "game.z64", .folder = "ex", .output = "out.z64", .force = true});
        ASSERT_EQ(run.status, 0) << run.err;
        // The kept file matches its own row's bytes, so neither row counts as changed.
        EXPECT_TRUE(readBytes("out.z64") == built.image);
        edit("ex/Door.zactor" + block);
        run = pack({.image = "game.z64", .folder = "ex", .output = "out.z64", .force = true});
        EXPECT_EQ(run.status, 1);
        // Once edited, the file cannot be matched to one row, so pack refuses it and names both
        // rows.
        EXPECT_NE(run.err.find("ex/Door.zactor is the file of rows 1, 2"), std::string::npos) << run.err;

        fs::remove_all("ex");
        extract("game.z64", "ex");
        // A batch extraction writes row 2 under a name built from the shared name and row 2's
        // start.
        const std::string own = collisionFileName("Door.zactor", built.rows.at(2).start);
        ASSERT_TRUE(fs::exists("ex/" + own)) << own;
        run = pack({.image = "game.z64", .folder = "ex", .output = "out.z64", .force = true});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(readBytes("out.z64") == built.image);
        const ByteVector edited = edit("ex/" + own + block);
        run = pack({.image = "game.z64", .folder = "ex", .output = "out.z64", .force = true});
        ASSERT_EQ(run.status, 0) << run.err;
        // Only row 2's own file was edited, so exactly one row changed.
        EXPECT_NE(run.out.find("Rows changed: 1, "), std::string::npos) << run.out;
        fs::remove_all("again");
        extract("out.z64", "again");
        EXPECT_TRUE(readBytes("again/" + own + block) == edited);
        // Row 1 keeps the bytes of the shared file, untouched by the edit.
        EXPECT_TRUE(readBytes("again/Door.zactor" + block) == readBytes("ex/Door.zactor" + block));
    }
}

}  // namespace
}  // namespace romdig
