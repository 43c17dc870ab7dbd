/*
 * Tests the two scans that read an image, and how their results are reconciled. The name scan
 * looks for "makerom" followed by NUL-ended names, and the table scan reads 16-byte rows into four
 * column vectors. The helpers run each scan with a ProgressBar that draws into a ScriptedConsole.
 * That console supplies typed answers to the questions asked for large images and keeps everything
 * printed, so the tests compare exact text, bar cells included. reconcile then compares the name
 * count with the row count and prints orphans before asking how to go on.
 */
#include "discovery.h"
#include "reconcile.h"

#include <gtest/gtest.h>

#include "progress.h"
#include "test_support.h"

namespace romdig {
namespace {

using test::ImageBuilder;
using test::ScriptedConsole;
using test::tableQuestion;
using test::nameQuestion;
using test::countOf;


NameDatabase scanNames(const test::ByteVector& image, ByteOrder order, ScriptedConsole& io) {
    // The bar draws code page 437 cells, which is why the bar test looks for the bytes 0xDB and
    // 0xB1.
    ProgressBar bar(io.out, CellStyle::codePage437);
    return scanNameDatabase(image, order, io.console, bar);
}

FileTable scanTable(const test::ByteVector& image, std::uint32_t start, ScriptedConsole& io,
                    ByteOrder order = ByteOrder::bigEndian) {
    ProgressBar bar(io.out, CellStyle::codePage437);
    return scanFileTable(image, order, start, io.console, bar);
}

// Positions 0x1000 and 0x1001 are found but 0x1002 and 0x1007 are not, so the scan tests only the
// first two offsets of each window it steps through.
TEST(NameScan, FindsMakeromOnlyAtTheFirstTwoBytesOfAWindow) {
    struct Case {
        std::size_t at;
        bool found;
    } cases[] = {{0x1000, true}, {0x1001, true}, {0x1002, false}, {0x1007, false}};
    for (const auto& c : cases) {
        ScriptedConsole io;
        // The explicit length keeps the embedded NULs and the closing 0xFF; built from the literal
        // alone, the string would end at the first NUL.
        const auto image = ImageBuilder(0x2000).put(c.at, std::string("makerom\0a\0\xFF", 11)).bytes();
        const auto db = scanNames(image, ByteOrder::bigEndian, io);
        EXPECT_EQ(db.found, c.found) << c.at;
        // A database that is not found reports position 0.
        EXPECT_EQ(db.position, c.found ? c.at : 0u);
    }
}

// The commands' search without questions finds what the scan finds, near the end of the
// image too, and past a "makerom" at a position the scan never looks at.
TEST(NameScan, SearchWithoutQuestionsAgreesWithTheScan) {
    const std::size_t size = 0x2000;
    // The end-of-image placements cover windows cut short by the end. The two-entry placements put
    // a "makerom" the scan never tests ahead of one it does, and the empty one has no database at
    // all.
    const std::vector<std::vector<std::size_t>> placements = {
        {0x1000}, {0x1001}, {0x1002, 0x1801}, {0x1007, 0x1010}, {size - 9}, {size - 8}, {size - 7}, {size - 15},
        {size - 16}, {size - 17}, {}};
    for (const auto& starts : placements) {
        ImageBuilder builder(size);
        for (std::size_t at : starts) builder.put(at, "makerom");
        const auto image = builder.bytes();
        // The "y" answers any question the scan asks, so the scan runs to the end like the search.
        ScriptedConsole io("y");
        ProgressBar bar(io.out, CellStyle::codePage437);
        const NameDatabase scanned = scanNameDatabase(image, ByteOrder::bigEndian, io.console, bar, true);
        const NameDatabase found = findNameDatabase(image, ByteOrder::bigEndian);
        const std::size_t first = starts.empty() ? 0 : starts.front();
        EXPECT_EQ(found.found, scanned.found) << first;
        EXPECT_EQ(found.position, scanned.position) << first;
        EXPECT_EQ(found.names, scanned.names) << first;
    }
}

TEST(NameScan, CollectsNamesUntilAByteOutsideTheNameRange) {
    struct Case {
        std::string database;
        std::vector<std::string> names;
    } cases[] = {
        {std::string("makerom\0first\0second\0\xFF", 22), {"first", "second"}},
        {std::string("makerom\0a\0\0b\0\xFF", 14), {"a", "b"}},         // no empty names
        {std::string("makerom\0ab.c\0d\0\xFF", 17), {"ab"}},            // '.' ends the database
        {std::string("makerom\0ab c\0\xFF", 14), {"ab"}},               // so does a blank
        {std::string("makerom\xFF", 8), {"makerom"}},                   // kept when not NUL-ended
    };
    for (const auto& c : cases) {
        ScriptedConsole io;
        const auto image = ImageBuilder(0x2000).put(0x100, c.database).bytes();
        const auto db = scanNames(image, ByteOrder::bigEndian, io);
        EXPECT_EQ(db.names, c.names) << c.database;
        // The reported size is the number of names kept, so empty names and the text after a
        // stopping byte are not counted.
        EXPECT_EQ(io.printed(), "Object name database located in ROM image.  Scanning...\n"
                                "Scan complete.  Resulting size of database: " +
                                    std::to_string(c.names.size()) + "\n");
    }
}

TEST(NameScan, NameCutByTheEndOfTheImageIsNotStored) {
    ScriptedConsole io;
    // The database fills the image from 0x10 to 0x1F; "two" has no NUL before the end, so only
    // "one" is kept.
    const auto image = ImageBuilder(0x20).put(0x10, std::string("makerom\0one\0two", 15)).bytes();
    EXPECT_EQ(scanNames(image, ByteOrder::bigEndian, io).names, std::vector<std::string>{"one"});
}

TEST(NameScan, PairSwappedImageGivesTheSameNames) {
    const std::string database("makerom\0first\0x\0\xFF", 18);
    // Both a pair's first and its second byte are tried, and the swapped scan must report the same
    // position as the big-endian one.
    for (std::size_t at : {0x1000u, 0x1001u}) {
        ScriptedConsole plainIo, swappedIo;
        const auto plain = ImageBuilder(0x2000).put(at, database);
        auto swapped = plain;
        swapped.pairSwap();
        const auto a = scanNames(plain.bytes(), ByteOrder::bigEndian, plainIo);
        const auto b = scanNames(swapped.bytes(), ByteOrder::pairSwapped, swappedIo);
        EXPECT_TRUE(b.found) << at;
        EXPECT_EQ(b.position, a.position);
        EXPECT_EQ(b.names, (std::vector<std::string>{"first", "x"}));
        EXPECT_EQ(a.names, b.names);
    }
}

TEST(NameScan, TinyImageReadsNothing) {
    ScriptedConsole io;
    // An 8-byte image with "makerom" at 0 yields nothing and prints nothing, not even the scanning
    // message.
    const auto db = scanNames(ImageBuilder(8).put(0, "makerom").bytes(), ByteOrder::bigEndian, io);
    EXPECT_FALSE(db.found);
    EXPECT_EQ(io.printed(), "");
}

TEST(NameScan, QuestionBeyondTheTypicalArea) {
    // A 0x200000-byte image reaches past the typical area, so the scan asks before searching
    // further.
    const auto image = ImageBuilder(0x200000).bytes();
    struct Case {
        std::string answers;
        std::size_t questions;
    } cases[] = {
        {"x n", 2},  // nonsense asks again after the next window
        {"N", 1},
        {"", 1},     // end of input: asked once, then the search runs on
    };
    for (const auto& c : cases) {
        ScriptedConsole io(c.answers);
        EXPECT_FALSE(scanNames(image, ByteOrder::bigEndian, io).found);
        EXPECT_EQ(countOf(io.printed(), nameQuestion), c.questions) << c.answers;
        // Without a yes, no bar is drawn, so no backspace appears.
        EXPECT_EQ(io.printed().find('\b'), std::string::npos);
    }
}

TEST(NameScan, YesDrawsTheBarAndFindsADatabaseFarOut) {
    ScriptedConsole io("y");
    const auto image = ImageBuilder(0x200000).put(0x180000, std::string("makerom\0far\0\xFF", 14)).bytes();
    const auto db = scanNames(image, ByteOrder::bigEndian, io);
    EXPECT_EQ(db.names, std::vector<std::string>{"far"});
    const std::string out = io.printed();
    // The question comes first, before any bar output.
    EXPECT_EQ(out.find(nameQuestion), 0u);
    // 0xF0010/0x200000*50 = 23 cells at the first draw, up to 37 before the hit.
    EXPECT_NE(out.find(std::string(50, '\b') + std::string(23, '\xDB') + std::string(27, '\xB1')), std::string::npos);
    // At the hit, 0x180000/0x200000*50 = 37.5 gives 37 full cells; the bar is erased with 50
    // backspaces before the found message.
    EXPECT_NE(out.find(std::string(37, '\xDB') + std::string(13, '\xB1') + std::string(50, '\b') + "Object"),
              std::string::npos);
}

TEST(NameScan, NoQuestionForImagesUpToTheTypicalArea) {
    ScriptedConsole io("n");
    // An image of exactly 0xF0010 bytes asks nothing; the bar test's first draw starts at this
    // offset.
    scanNames(ImageBuilder(0xF0010).bytes(), ByteOrder::bigEndian, io);
    EXPECT_EQ(io.printed(), "");
}

TEST(TableScan, SkipsZeroRowsAndReadsColumns) {
    ScriptedConsole io;
    // The row at 0x100 starts at zero and is skipped; only the next two rows are counted.
    const auto image = ImageBuilder(0x400)
                           .putWords(0x100, {0, 0x1000, 0, 0})
                           .putWords(0x110, {0x1000, 0x5000, 0x1000, 0})
                           .putWords(0x120, {0x5000, 0x8000, 0x10000, 0x11000})
                           .bytes();
    const auto table = scanTable(image, 0x100, io);
    // The raw columns are the start and end minus start, e.g. 0x8000 - 0x5000 = 0x3000; the real
    // columns are the stored start and stored end minus stored start, 0x11000 - 0x10000 = 0x1000.
    EXPECT_EQ(table.colRawAddress, (std::vector<std::uint32_t>{0x1000, 0x5000}));
    EXPECT_EQ(table.colRawLength, (std::vector<std::uint32_t>{0x4000, 0x3000}));
    EXPECT_EQ(table.colRealAddress, (std::vector<std::uint32_t>{0x1000, 0x10000}));
    // With a stored end of zero, the real length takes the raw length, 0x4000.
    EXPECT_EQ(table.colRealLength, (std::vector<std::uint32_t>{0x4000, 0x1000}));
    EXPECT_EQ(io.printed(), "Address database located in ROM image.  Scanning...\n"
                            "Scan complete.  Resulting size of database: 2\n");
}

TEST(TableScan, GridFollowsTheStartAndSwapIsApplied) {
    ScriptedConsole io;
    auto builder = ImageBuilder(0x400).putWords(0x105, {0x20, 0x30, 0x20, 0});
    // Rows are read only at the given start plus multiples of 16, so a start of 0x101 never lands
    // on the row at 0x105.
    EXPECT_EQ(scanTable(builder.bytes(), 0x101, io).size(), 0u);   // not on the grid through 0x101
    EXPECT_EQ(scanTable(builder.bytes(), 0x105, io).size(), 1u);
    builder.pairSwap();
    // In the pair-swapped image, a start of 0x104 does not find the row placed at 0x105.
    EXPECT_EQ(scanTable(builder.bytes(), 0x104, io, ByteOrder::pairSwapped).size(), 0u);
    auto even = ImageBuilder(0x400).putWords(0x110, {0x20, 0x30, 0x20, 0});
    even.pairSwap();
    // A row at 0x110 in a pair-swapped image is read back with its big-endian values, so the swap
    // is undone before the columns are filled.
    const auto table = scanTable(even.bytes(), 0x100, io, ByteOrder::pairSwapped);
    EXPECT_EQ(table.colRawAddress, std::vector<std::uint32_t>{0x20});
}

TEST(TableScan, RowsNearTheEnd) {
    {
        // Matches, but starts less than 16 bytes before the end: nothing is read.
        ScriptedConsole io;
        const auto table = scanTable(ImageBuilder(0x110).putWords(0x100, {0x20, 0x30, 0x20, 0}).bytes(), 0, io);
        EXPECT_EQ(table.size(), 0u);
        EXPECT_NE(io.printed().find("Resulting size of database: 0\n"), std::string::npos);
    }
    {
        // A row reaching past the end never matches on the zeros beyond it.
        ScriptedConsole io;
        // Only 12 bytes of the row fit, so nothing matches and, unlike the previous case, nothing
        // is printed.
        const auto table = scanTable(ImageBuilder(0x10C).putWords(0x100, {0x20, 0x30, 0x20}).bytes(), 0, io);
        EXPECT_EQ(table.size(), 0u);
        EXPECT_EQ(io.printed(), "");
    }
}

TEST(TableScan, QuestionAndEndOfInput) {
    const auto image = ImageBuilder(0x200000).bytes();
    ScriptedConsole noMore("");
    // At end of input the question is asked once, and the scan finds no rows.
    EXPECT_EQ(scanTable(image, 0, noMore).size(), 0u);
    EXPECT_EQ(noMore.printed(), tableQuestion);
    // The "?" is not an answer, so the question is asked again and "n" ends it.
    ScriptedConsole twice("? n");
    scanTable(image, 0, twice);
    EXPECT_EQ(twice.printed(), tableQuestion + tableQuestion);
}

// One row per address with lengths of 1; only the addresses matter, since they are what the orphan
// lines print.
FileTable tableWithRows(std::initializer_list<std::uint32_t> realAddresses) {
    FileTable table;
    for (auto a : realAddresses) {
        table.colRawAddress.push_back(a);
        // Each length is 1 so that every row is well-formed.
        table.colRawLength.push_back(1);
        table.colRealAddress.push_back(a);
        table.colRealLength.push_back(1);
    }
    return table;
}

const std::string warning =
    "WARNING: Database sizes do not match.  They may not correlate to each other,\n"
    "which may result in misleading filenames for extracted resources.\n"
    "Enter in 1 to continue using the database, enter in 2 to continue without the\n"
    "database, or enter in anything else to abort.\n";

TEST(Reconciliation, Outcomes) {
    // The cases pair three or five names with tables of other sizes, so that both orphan addresses
    // and orphan names occur.
    const std::vector<std::string> three = {"a", "b", "c"};
    const std::vector<std::string> five = {"a", "b", "c", "d", "e"};
    const std::vector<std::string> none;
    struct Case {
        const std::vector<std::string>& names;
        FileTable table;
        std::string answer;
        Reconciliation result;
        std::string printed;
    } cases[] = {
        {none, {}, "", Reconciliation::useNames,
         "Database sizes match!  All resources named in the database will be saved with\nthe internal filename.\n"},
        {three, tableWithRows({1, 2, 3, 0x1A2B, 0xFFFF0000}), "1", Reconciliation::useNames,
         "Orphaned address: 1A2B\nOrphaned address: FFFF0000\n" + warning +
             "Databases will be used.  Orphaned filenames will be ignored.  Orphaned\n"
             "addresses will be saved by its address.  All other entries will be saved\n"
             "according to their database entry's filename.\n"},
        {five, tableWithRows({1, 2, 3, 4}), "2", Reconciliation::useAddresses,
         "Orphaned filename: e\n" + warning +
             "Databases will not be used.  The Extractor program will only perform depth\n"
             "scan and will save all found resources by their offset.\n"},
        {none, tableWithRows({0x10}), "x", Reconciliation::abort, "Orphaned address: 10\n" + warning},
        {none, tableWithRows({0x10}), "", Reconciliation::abort, "Orphaned address: 10\n" + warning},
    };
    for (const auto& c : cases) {
        ScriptedConsole io(c.answer);
        EXPECT_EQ(reconcile(c.names, c.table, io.console), c.result) << c.answer;
        EXPECT_EQ(io.printed(), c.printed);
    }
}

}  // namespace
}  // namespace romdig
