// Runs the built romdig as a process and compares what it prints, its exit
// status and the files it leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "process.h"
#include "progress.h"
#include "test_support.h"

namespace romdig {
namespace {

using test::ByteVector;
using test::tableQuestion;
using test::nameQuestion;
using test::ImageBuilder;
using test::readBytes;
using test::runProcess;
using test::ScratchDir;
using test::writeBytes;

// The fixed text every run starts with, including the pause prompt; the tests join these pieces in
// the order romdig prints them.
const std::string banner =
    "Romdig 1.1\n"
    "WARNING: This program may violate copyright laws when applied to certain\n"
    "commercial ROMs.  Use at your own risk.\n"
    "WARNING: This program supports uncompressed ROMs and ROMs utilizing the\n"
    "YAZ0 algorithm.  ZLIB and other compression algorithms are not supported.\n"
    "Press any key to continue . . . \n";
const std::string littleEndian = "Byte order is little endian.\n";
// Printed when the image's first word matches no known order; the answer is then read from
// standard input.
const std::string unknownOrder =
    "Bit encoding not detected.  ROM image may be invalid.\n"
    "In order to continue processing, bit order must be provided.  Please enter in\n"
    "1 for little endian (PC), 2 for big endian (N64), or 3 to quit.\n";
const std::string match =
    "Database sizes match!  All resources named in the database will be saved with\nthe internal filename.\n";
const std::string mismatch =
    "WARNING: Database sizes do not match.  They may not correlate to each other,\n"
    "which may result in misleading filenames for extracted resources.\n"
    "Enter in 1 to continue using the database, enter in 2 to continue without the\n"
    "database, or enter in anything else to abort.\n";
const std::string phase1 = "Initiating smart scan...\nPhase 1: Extracting data identified in database.\n";
const std::string note =
    "NOTE: Only map and scene files can be auto-detected at this point.  Additional\n"
    "filetypes may be introduced later in product development.\n";
const std::string finish =
    "Phase 1 complete.\nPhase 3: Exporting file tables for reference purposes.\nPhase 3 complete.\n"
    "Smart extraction complete.\nExtraction process complete.\n";

// The scan report shared by both databases; names(3) yields "Object name database located ..."
// ending with "size of database: 3".
std::string scanned(const std::string& what, std::size_t count) {
    return what + " database located in ROM image.  Scanning...\nScan complete.  Resulting size of database: " +
           std::to_string(count) + "\n";
}

std::string names(std::size_t count) { return scanned("Object name", count); }
std::string rows(std::size_t count) { return scanned("Address", count); }

// What exporting `length` bytes to `file` prints.
std::string exported(const std::string& file, std::int32_t length) {
    // The expected bar is built with ProgressBar in code page 437 cells, drawn and erased as for a
    // copy of length bytes, followed by the export line.
    std::ostringstream out;
    ProgressBar bar(out, CellStyle::codePage437);
    bar.runCopy(length);
    bar.erase();
    return out.str() + "File successfully exported: " + file + " (" + std::to_string(length) + " bytes)\n";
}

// Runs ROMDIG_PATH with the given arguments and feeds input on its standard input.
test::ProcessResult romdig(const std::vector<std::string>& arguments, const std::string& input = "") {
    return runProcess(ROMDIG_PATH, arguments, input);
}

// Resources placed from 0x2000 on, the database at 0x1000 and the table at 0x1400.
ByteVector smallImage(const std::vector<std::string>& databaseNames, const std::vector<ByteVector>& resources,
                      std::size_t size = 0x4000) {
    ImageBuilder image(size);
    // This first word is the order romdig reports as little endian; UnknownByteOrderAnswers and
    // PairSwappedImageIsReadInOrder rearrange it.
    image.putBytes(0, {0x80, 0x37, 0x12, 0x40});
    if (!databaseNames.empty()) {
        // The name database is "makerom" plus each name, each NUL-terminated, with 0xFF after the
        // last one.
        std::string db("makerom\0", 8);
        for (const auto& n : databaseNames) db += n + std::string(1, '\0');
        image.put(0x1000, db + "\xFF");
    }
    std::uint32_t at = 0x2000;
    std::size_t row = 0x1400;
    // Row 0 at 0x1400 holds 0, 0x1000, 0, 0; each resource adds a row 16 bytes further on, holding
    // its start, its end, its start again and 0.
    image.putWords(row, {0, 0x1000, 0, 0});
    for (const auto& r : resources) {
        row += 16;
        image.putWords(row, {at, at + std::uint32_t(r.size()), at, 0});
        for (std::size_t i = 0; i < r.size(); ++i) image.putBytes(at + i, {r[i]});
        // The next resource starts on a 16-byte boundary: 100 bytes occupy 112, so the second
        // resource starts at 0x2070.
        at += std::uint32_t((r.size() + 15) / 16 * 16);
    }
    return image.bytes();
}

// The second resource begins 0x16 0x00, and the tests expect it to be saved as a .zmap file.
const std::vector<ByteVector> threeResources = {ByteVector(100, 0xAA), {0x16, 0x00, 1, 2}, ByteVector(3, 0x55)};

TEST(RomdigRun, ExtractsNamedResourcesAndTheTableFile) {
    ScratchDir dir;
    writeBytes("game.z64", smallImage({"ovl_Door", "spot_room_1", "misc"}, threeResources));
    const auto run = romdig({"game.z64"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, banner + littleEndian + names(3) + rows(3) + match + phase1 + exported("Door.zactor", 100) +
                              exported("spot_1.zmap", 4) + exported("misc.zdata", 3) + finish);
    EXPECT_EQ(readBytes("Door.zactor"), threeResources[0]);
    EXPECT_EQ(readBytes("spot_1.zmap"), threeResources[1]);
    EXPECT_EQ(readBytes("misc.zdata"), threeResources[2]);
    // Each row's record in game.db takes its database name's length plus 17 bytes: 8 for ovl_Door,
    // 11 for spot_room_1 and 4 for misc.
    EXPECT_EQ(readBytes("game.db").size(), (8 + 17) + (11 + 17) + (4 + 17));

    // A second run asks nothing and leaves every file in place.
    const auto again = romdig({"game.z64"});
    EXPECT_EQ(again.output, banner + littleEndian + names(3) + rows(3) + match + phase1 +
                                "File Door.zactor already exists and has proper filesize.  File skipped.\n"
                                "File spot_1.zmap already exists and has proper filesize.  File skipped.\n"
                                "File misc.zdata already exists and has proper filesize.  File skipped.\n" +
                                finish);
}

TEST(RomdigRun, AnImageNamedLikeItsTableFileIsKept) {
    ScratchDir dir;
    const auto image = smallImage({"misc"}, {{1, 2, 3}});
    writeBytes("game.db", image);
    // The table file's name is taken from the image's, so here it would be the image itself;
    // romdig has to leave it alone and exit with 1.
    const auto run = romdig({"./game.db"});
    EXPECT_EQ(run.status, 1);  // a file was not written
    EXPECT_EQ(run.output, banner + littleEndian + names(1) + rows(1) + match + phase1 + exported("misc.zdata", 3) +
                              "Phase 1 complete.\nPhase 3: Exporting file tables for reference purposes.\n"
                              "Could not create file ./game.db.  File tables not saved.\n"
                              "Phase 3 complete.\nSmart extraction complete.\nExtraction process complete.\n");
    EXPECT_EQ(readBytes("game.db"), image);
}

TEST(RomdigRun, AnImageNamedLikeAResourceIsNeverOverwritten) {
    ScratchDir dir;
    const auto image = smallImage({"ovl_Door"}, {{1, 2, 3}});
    writeBytes("Door.zactor", image);
    // Even with y answered at the delete prompt, the image keeps its contents.
    const auto run = romdig({"Door.zactor"}, "y");
    EXPECT_EQ(run.status, 1);  // a file was not written
    const std::string prompt =
        "File Door.zactor already exists but has different filesize.  Delete\n"
        " old version? (Use A if you want to delete ALL old versions.)\n(Y/N/y/n/A/a)";
    EXPECT_EQ(run.output, banner + littleEndian + names(1) + rows(1) + match + phase1 + prompt +
                              "Could not create file Door.zactor.  File will be skipped.\n" + finish);
    EXPECT_EQ(readBytes("Door.zactor"), image);
}

TEST(RomdigRun, PromptsForTheNameWhenNoArgumentIsGiven) {
    ScratchDir dir;
    writeBytes("game.z64", smallImage({}, {}));
    // Only the first word is taken as the name; the rest of the line changes nothing in the
    // output.
    const auto run = romdig({}, "game.z64 ignored");
    EXPECT_EQ(run.output, banner + "Please enter in ROM filename to extract data from:\n" + littleEndian + match +
                              "Extraction process complete.\n");
    // With empty input no name can be read, and the run ends as it does for a missing file.
    EXPECT_EQ(romdig({}, "").output,
              banner + "Please enter in ROM filename to extract data from:\nFile not found or could not be opened.\n");
}

TEST(RomdigRun, BadFiles) {
    ScratchDir dir;
    std::filesystem::create_directory("folder.z64");
    writeBytes("huge.z64", {});
    // A 2 GiB sparse file uses hardly any disk space, yet it is above the size romdig accepts.
    std::filesystem::resize_file("huge.z64", std::uintmax_t(1) << 31);  // sparse
    writeBytes("name with blank.z64", smallImage({}, {}));
    struct Case {
        std::string argument;
        std::string printed;
        int status;
    } cases[] = {
        {"missing.z64", "File not found or could not be opened.\n", 2},
        {"folder.z64", "File not found or could not be opened.\n", 2},
        {"huge.z64", "File is too large to be a ROM image.\n", 2},
        {"name with blank.z64", littleEndian + match + "Extraction process complete.\n", 0},
    };
    for (const auto& c : cases) {
        const auto run = romdig({c.argument});
        EXPECT_EQ(run.status, c.status) << c.argument;
        EXPECT_EQ(run.output, banner + c.printed) << c.argument;
    }
    // Only the three entries made here remain: no run left a table file or an extracted resource.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 3);
}

TEST(RomdigRun, UnknownByteOrderAnswers) {
    ScratchDir dir;
    auto image = smallImage({"a"}, {ByteVector(2, 1)});
    // A first word in an order romdig does not recognize, so it has to ask.
    image[0] = 0x12;
    image[1] = 0x40;
    image[2] = 0x80;
    image[3] = 0x37;
    writeBytes("odd.z64", image);
    struct Case {
        std::string answer;
        std::string printed;
    } cases[] = {
        {"1", unknownOrder + "Little Endian selected.  Byteswapping disabled.\n" + names(1) + rows(1) + match + phase1 +
                  exported("a.zdata", 2) + finish},
        // Read pair-swapped, the table row still has its shape; the answer runs out at the next question.
        {"2", unknownOrder + "Big Endian selected.  Byteswapping enabled.\n" + rows(1) + "Orphaned address: 20\n" + mismatch},
        {"3", unknownOrder},
        {"x", unknownOrder},
        {"", unknownOrder},
    };
    for (const auto& c : cases) {
        // Removed before each case so that answer 1 exports a.zdata again instead of skipping it.
        std::filesystem::remove("a.zdata");
        const auto run = romdig({"odd.z64"}, c.answer);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, banner + c.printed) << c.answer;
    }
}

TEST(RomdigRun, CountsThatDiffer) {
    ScratchDir dir;
    writeBytes("game.z64", smallImage({"first_scene"}, {{0x15, 0, 9}, {0x16, 0, 8, 8}}));
    // The database holds one name but the table holds two rows; the second row, at 0x2000 plus 3
    // rounded up to 16, is reported by its address 0x2010.
    const std::string head = banner + littleEndian + names(1) + rows(2) + "Orphaned address: 2010\n" + mismatch;
    {
        const auto run = romdig({"game.z64"}, "x");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, head);
    }
    {
        const auto run = romdig({"game.z64"}, "1");
        EXPECT_EQ(run.output, head +
                                  "Databases will be used.  Orphaned filenames will be ignored.  Orphaned\n"
                                  "addresses will be saved by its address.  All other entries will be saved\n"
                                  "according to their database entry's filename.\n" +
                                  phase1 + exported("first.zscene", 3) + exported("00002010", 4) + finish);
        // The export line shows 00002010, but the file on disk also has the .zmap extension.
        EXPECT_TRUE(std::filesystem::exists("00002010.zmap"));
        // The unnamed row's record holds its address in place of a name.
        const auto db = readBytes("game.db");
        ASSERT_EQ(db.size(), 11u + 17u + 21u);
        // The first record takes 11 + 17 = 28 bytes; the second starts with the address 0x2010 as
        // four bytes, followed by 0xFF.
        EXPECT_EQ(ByteVector(db.begin() + 28, db.begin() + 33), (ByteVector{0, 0, 0x20, 0x10, 0xFF}));
    }
    {
        // Choice 2: every row by its address, the table file without names.
        ScratchDir other;
        writeBytes("game.z64", smallImage({"first_scene"}, {{0x15, 0, 9}, {0x16, 0, 8, 8}}));
        const auto run = romdig({"game.z64"}, "2");
        EXPECT_EQ(run.output, head +
                                  "Databases will not be used.  The Extractor program will only perform depth\n"
                                  "scan and will save all found resources by their offset.\n" +
                                  phase1 + note + exported("00002000", 3) + exported("00002010", 4) + finish);
        EXPECT_EQ(readBytes("00002000.zscene"), (ByteVector{0x15, 0, 9}));
        EXPECT_TRUE(std::filesystem::exists("00002010.zmap"));
        // Two records without names at 21 bytes each.
        EXPECT_EQ(readBytes("game.db").size(), 42u);
    }
}

TEST(RomdigRun, DatabaseBeyondTheTypicalArea) {
    ScratchDir dir;
    ImageBuilder image(0x102000);
    image.putBytes(0, {0x80, 0x37, 0x12, 0x40});
    // The database at 0x100000 and the table at 0x100100 are beyond the usual search area, so
    // romdig asks about each of them.
    image.put(0x100000, std::string("makerom\0far_scene\0\xFF", 20));
    // The single row covers 0x40 to 0x44, inside the image's first bytes; those four bytes are
    // written just below.
    image.putWords(0x100100, {0x40, 0x44, 0x40, 0});
    image.putBytes(0x40, {0x15, 0x00, 7, 7});
    writeBytes("far.z64", image.bytes());
    const std::string tail = match + phase1 + exported("far.zscene", 4) + finish;

    // Yes to both questions: each scan draws its bar from empty and erases it.
    const auto yes = romdig({"far.z64"}, "y y");
    const std::string head = banner + littleEndian + nameQuestion;
    EXPECT_EQ(yes.output.substr(0, head.size()), head);
    EXPECT_NE(yes.output.find(std::string(50, '\b') + "Object name"), std::string::npos);
    EXPECT_NE(yes.output.find(tableQuestion), std::string::npos);
    EXPECT_NE(yes.output.find(std::string(50, '\b') + "Address database"), std::string::npos);
    EXPECT_EQ(yes.output.substr(yes.output.size() - tail.size()), tail);

    // At the end of input each question is asked once and the search runs on.
    std::filesystem::remove("far.zscene");
    const auto silent = romdig({"far.z64"}, "");
    // With no answers at all, both questions are still printed and both scans still run.
    EXPECT_EQ(silent.output, head + names(1) + tableQuestion + rows(1) + tail);

    const auto no = romdig({"far.z64"}, "n n");
    EXPECT_EQ(no.status, 0);
    // Declining both questions leaves zero names and zero rows, which counts as a match, and
    // nothing is extracted.
    EXPECT_EQ(no.output, head + tableQuestion + match + "Extraction process complete.\n");
}

// Rows whose stored start and end are FFFFFFFF have no bytes in the image: reported
// by the name they would get, no file written, the row kept in the table file.
TEST(RomdigRun, RowsWithoutStoredBytesAreSkipped) {
    struct Case {
        std::vector<std::string> names;
        std::string answer;
        std::string skipped;
    } cases[] = {
        {{"ovl_Door", "object_Box"}, "", "Box.zobj"},
        {{"ovl_Door"}, "2", "00003000"},  // named by address: the row's virtual start
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        ImageBuilder image(0x4000);
        const auto plain = smallImage({"ovl_Door"}, {{1, 2, 3, 4}});
        for (std::size_t i = 0; i < plain.size(); ++i) image.putBytes(i, {plain[i]});
        // With two names the database is rewritten so that object_Box belongs to the extra row.
        if (c.names.size() == 2) image.put(0x1000, std::string("makerom\0ovl_Door\0object_Box\0\xFF", 29));
        // The extra row at 0x1420 follows the single resource row at 0x1410 and stores FFFFFFFF as
        // both its start and its end.
        image.putWords(0x1420, {0x3000, 0x3100, 0xFFFFFFFF, 0xFFFFFFFF});
        writeBytes("game.z64", image.bytes());
        const auto run = romdig({"game.z64"}, c.answer);
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.output.find("File " + c.skipped + " has no data in the ROM image.  Skipped.\n"), std::string::npos)
            << run.output;
        EXPECT_EQ(run.output.find("Offset conversion error"), std::string::npos);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 3);  // image, one resource, table
        const auto db = readBytes("game.db");
        // The record holds the start 0x3000, then 0x100 (0x3100 minus 0x3000), then FFFFFFFF and a
        // zero word.
        const ByteVector lastRow{0, 0, 0x30, 0, 0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
        EXPECT_EQ(ByteVector(db.end() - 16, db.end()), lastRow);
    }
}

TEST(RomdigRun, PairSwappedImageIsReadInOrder) {
    ScratchDir dir;
    auto image = smallImage({"ovl_Door", "x"}, {{1, 2, 3, 4}, {0x00, 0x16, 5, 6}});
    ImageBuilder swapped(image.size());
    // XOR with 1 swaps every pair of bytes, so index 0 goes to 1 and 1 goes to 0.
    for (std::size_t i = 0; i < image.size(); ++i) swapped.putBytes(i ^ 1, {image[i]});
    writeBytes("game.v64", swapped.bytes());
    const auto run = romdig({"game.v64"});
    EXPECT_EQ(run.output, banner + "Byte order is big endian.  Byteswapping enabled.\n" + names(2) + rows(2) + match +
                              phase1 + exported("Door.zactor", 4) + exported("x.zdata", 4) + finish);
    EXPECT_EQ(readBytes("Door.zactor"), (ByteVector{2, 1, 4, 3}));  // kept as the file stores them
}

}  // namespace
}  // namespace romdig
