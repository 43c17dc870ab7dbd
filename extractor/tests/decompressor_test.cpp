// The decompressed layout on small hand-made images.
#include "decompressor.h"

#include <gtest/gtest.h>

#include <map>

#include "row_blocks.h"
#include "test_support.h"

namespace romdig {
namespace {

using test::ByteVector;
using test::ImageBuilder;
using test::literalYaz0Block;

ByteVector bytesOf(const DecompressedImage& result, std::uint32_t from, std::uint32_t to) {
    return ByteVector(result.bytes.begin() + from, result.bytes.begin() + to);
}

ByteVector operator+(ByteVector a, const ByteVector& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

ByteVector counting(std::size_t size, std::uint8_t first) {
    ByteVector bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

// Header row, the table's own row, then the rows given (up to two).
ImageBuilder withTable(std::initializer_list<std::uint32_t> rows) {
    ImageBuilder image(0x3000);
    image.putWords(0, {0x80371240}).putWords(0x100, {0, 0x100, 0, 0, 0x100, 0x180, 0x100, 0}).putWords(0x120, rows);
    return image;
}

TEST(LayoutTable, TakesTheHeaderRowOnlyWhenItMapsSomething) {
    auto table = findLayoutTable(withTable({0x200, 0x210, 0x1000, 0}).bytes());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->offset, 0x100u);
    EXPECT_EQ(table->rows.size(), 3u);

    auto image = withTable({0x200, 0x210, 0x1000, 0}).putWords(0x100, {0, 0, 0, 0}).bytes();
    table = findLayoutTable(image);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->offset, 0x110u);
    EXPECT_EQ(table->rows.size(), 2u);
    EXPECT_FALSE(findLayoutTable(ImageBuilder(0x1000).putWords(0, {0x80371240}).bytes()));
}

// A last run that reaches past its row's end is decoded whole, but what lies beyond
// the row, written by an earlier row, stays.
TEST(DecompressImage, RunPastTheRowEndLeavesTheNextBytesAlone) {
    const auto image = withTable({0x200, 0x210, 0x1000, 0,          // plain: 16 bytes 'B'
                                  0x1F0, 0x200, 0x2000, 0x2020})    // 'x', then a run of 18
                           .put(0x1000, std::string(16, 'B'))
                           .put(0x2000, "Yaz0")
                           .putBytes(0x2004, {0, 0, 0, 16})
                           .putBytes(0x2010, {0x80, 'x', 0x00, 0x00, 0x00})
                           .bytes();
    const auto table = findLayoutTable(image);
    ASSERT_TRUE(table);
    const DecompressedImage result = decompressImage(image, *table);
    ASSERT_FALSE(result.failed()) << result.damage;
    const ByteVector out(result.bytes.begin(), result.bytes.end());
    ASSERT_EQ(out.size(), 0x4000u);  // the end of the row that writes last in address order
    EXPECT_EQ(ByteVector(out.begin() + 0x1F0, out.begin() + 0x200), ByteVector(16, 'x'));
    EXPECT_EQ(ByteVector(out.begin() + 0x200, out.begin() + 0x210), ByteVector(16, 'B'));
    EXPECT_EQ(ByteVector(out.begin() + 0x130, out.begin() + 0x140),
              ImageBuilder(16).putWords(0, {0x1F0, 0x200, 0x1F0, 0}).bytes());
    EXPECT_EQ(ByteVector(out.begin() + 0x1000, out.end()), ByteVector(0x3000, 0xFF));
}

// The hashes follow what the layout reports as final: those bytes must never change
// afterwards, whatever the order of the rows, and the last report covers everything.
TEST(DecompressImage, ReportedFinalBytesNeverChange) {
    const std::pair<const char*, ByteVector> cases[] = {
        {"rows out of address order, table inside the output",
         withTable({0x200, 0x210, 0x1000, 0, 0x1F0, 0x200, 0x2000, 0x2020})
             .put(0x1000, std::string(16, 'B')).put(0x2000, "Yaz0").putBytes(0x2004, {0, 0, 0, 16})
             .putBytes(0x2010, {0x80, 'x', 0x00, 0x00, 0x00})
             .bytes()},
        {"no compressed row", withTable({0x200, 0x210, 0x1000, 0}).put(0x1000, std::string(16, 'B')).bytes()},
    };
    for (const auto& [what, image] : cases) {
        const auto table = findLayoutTable(image);
        ASSERT_TRUE(table) << what;
        std::vector<ByteVector> reported;
        std::size_t size = 0;
        LayoutOptions options;
        options.observer = [&](std::span<std::uint8_t> bytes, std::size_t finalBytes) {
            EXPECT_TRUE(reported.empty() || finalBytes > reported.back().size()) << what;
            reported.emplace_back(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(finalBytes));
            size = bytes.size();
        };
        const DecompressedImage result = decompressImage(image, *table, options);
        ASSERT_FALSE(result.failed()) << result.damage;
        ASSERT_FALSE(reported.empty()) << what;
        EXPECT_EQ(reported.back().size(), size) << what;
        for (const auto& prefix : reported)
            EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), result.bytes.begin())) << what << ", " << prefix.size();
    }
}

TEST(DecompressImage, NamesTheDamagedRow) {
    struct Case {
        const char* what;
        std::initializer_list<std::uint32_t> rows;
        std::uint64_t maxSize;
    } cases[] = {
        {"ends before it starts", {0x300, 0x200, 0x1000, 0}, maxDecompressedSize},
        {"plain bytes past the image", {0x200, 0x300, 0x2F80, 0}, maxDecompressedSize},
        {"no Yaz0 magic", {0x200, 0x210, 0x1000, 0x1020}, maxDecompressedSize},
        {"block declares fewer bytes than the row", {0x200, 0x220, 0x2000, 0x2020}, maxDecompressedSize},
        {"block header past the image", {0x200, 0x210, 0x2FF8, 0x3010}, maxDecompressedSize},
        {"stored end before start", {0x200, 0x210, 0x2000, 0x1000}, maxDecompressedSize},
        {"end beyond the largest image", {0x200, 0x10000, 0x1000, 0}, 0x8000},
    };
    for (const auto& c : cases) {
        // A sound compressed row after the damaged one, so that rows are laid out at all.
        const auto image = withTable(c.rows)
                               .putWords(0x130, {0x400, 0x410, 0x2000, 0x2020})
                               .put(0x2000, "Yaz0")
                               .putBytes(0x2004, {0, 0, 0, 16})
                               .putBytes(0x2010, {0x80, 'x', 0x00, 0x00, 0x00})
                               .bytes();
        const auto table = findLayoutTable(image);
        ASSERT_TRUE(table) << c.what;
        const DecompressedImage result = decompressImage(image, *table, {.maxSize = c.maxSize});
        EXPECT_EQ(result.damagedRow, 2u) << c.what;
        EXPECT_FALSE(result.damage.empty()) << c.what;
    }
}


// A row stored as several blocks is their decoded bytes one after the other, each block
// where the extraction looks for it and cut at its declared size, until the row is full.
// A block is damaged for the row exactly when the extraction calls it damaged.
TEST(DecompressImage, RowOfSeveralBlocksJoinsThemAsTheExtractionFindsThem) {
    const ByteVector a = counting(10, 'A'), c = counting(25, 'a');
    // One literal and 240 runs of 273 give 65521 bytes; the next run passes 65536.
    ByteVector runs = {'Y', 'a', 'z', '0', 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int item = 0; item < 242; ++item) {
        if (item % 8 == 0) runs.push_back(item == 0 ? 0x80 : 0x00);
        if (item == 0) runs.push_back('x');
        else runs.insert(runs.end(), {0x00, 0x00, 0xFF});
    }
    struct Case {
        const char* what;
        ByteVector stored;
        std::uint32_t start, length;
        ByteVector expected;  // empty: damaged, with `damage` in the message
        const char* damage = "";
    } cases[] = {
        {"filler, an empty block, a last block cut at the row's end",
         literalYaz0Block(a, 10) + ByteVector{0xFF, 0xFF} + literalYaz0Block({}, 0) + literalYaz0Block(c, 25), 0x200,
         30, a + ByteVector(c.begin(), c.begin() + 20)},
        {"a damaged block after the row is full is never read", literalYaz0Block(a, 10) + literalYaz0Block({1, 2}, 9),
         0x200, 10, a},
        {"a last block damaged past the row's end is damaged", literalYaz0Block(a, 10) + literalYaz0Block({1, 2}, 9),
         0x200, 12, {}, "damaged Yaz0 block at 0000101c: 2 of 9 bytes decoded"},
        {"blocks that end before the row", literalYaz0Block(a, 10), 0x200, 12, {}, "give 10 of 12 bytes"},
        {"a last run past the declared size, at the output's very end", runs, 0x10000, 0x10000, ByteVector(0x10000, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto image = withTable({c.start, c.start + c.length, 0x1000, 0x1000 + std::uint32_t(c.stored.size())})
                               .putData(0x1000, c.stored)
                               .bytes();
        const DecompressedImage result = decompressImage(image, *findLayoutTable(image));
        if (c.expected.empty()) {
            EXPECT_EQ(result.damagedRow, 2u);
            EXPECT_NE(result.damage.find(c.damage), std::string::npos) << result.damage;
            continue;
        }
        ASSERT_FALSE(result.failed()) << result.damage;
        EXPECT_EQ(bytesOf(result, c.start, c.start + c.length), c.expected);
    }
}

// Rows may overlap and store the same bytes: the output is what writing each row whole,
// in table order, would give, though shared blocks are decoded once and no byte is
// written twice. A row that later rows cover whole is still checked for damage.
TEST(DecompressImage, OverlappingRowsAndSharedBlocksLastRowWins) {
    const ByteVector x = counting(0x40, 0), y = counting(0x40, 0x80), plain = counting(0x40, 0xC0);
    const ByteVector z = counting(0x10, 0x40);
    struct Row {
        std::uint32_t start, end;
        char data;  // 'x', 'y', 'z' compressed; 'p' plain
    };
    const std::vector<Row> rows = {{0x200, 0x228, 'x'}, {0x210, 0x238, 'x'}, {0x220, 0x248, 'y'}, {0x1F0, 0x230, 'p'},
                                   {0x218, 0x240, 'x'}, {0x300, 0x310, 'z'}, {0x2F8, 0x318, 'p'}, {0x230, 0x240, 'x'}};
    const std::map<char, std::pair<std::uint32_t, ByteVector>> stored = {
        {'x', {0x1000, literalYaz0Block(x, 0x40)}},
        {'y', {0x1100, literalYaz0Block(y, 0x40)}},
        {'z', {0x1200, literalYaz0Block(z, 0x10)}},
        {'p', {0x1300, plain}}};
    const std::map<char, const ByteVector*> decoded = {{'x', &x}, {'y', &y}, {'z', &z}, {'p', &plain}};

    ImageBuilder builder(0x3000);
    builder.putWords(0, {0x80371240}).putWords(0x100, {0, 0x100, 0, 0, 0x100, 0x200, 0x100, 0});
    ByteVector expected(0x400, 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& [at, bytes] = stored.at(rows[i].data);
        const bool compressed = rows[i].data != 'p';
        builder.putWords(0x120 + 16 * i, {rows[i].start, rows[i].end, at, compressed ? at + std::uint32_t(bytes.size()) : 0});
        const ByteVector& content = *decoded.at(rows[i].data);
        std::copy_n(content.begin(), rows[i].end - rows[i].start, expected.begin() + rows[i].start);
    }
    for (const auto& [name, place] : stored) builder.putData(place.first, place.second);
    const auto image = builder.bytes();
    const DecompressedImage result = decompressImage(image, *findLayoutTable(image));
    ASSERT_FALSE(result.failed()) << result.damage;
    EXPECT_EQ(bytesOf(result, 0x1F0, 0x320), ByteVector(expected.begin() + 0x1F0, expected.begin() + 0x320));

    // Row 7 (z at 0x300) is covered whole by row 8; a damaged block there still fails.
    auto damaged = image;
    damaged[0x1200 + 7] = 0x20;  // declares 32 bytes, holds 16
    const DecompressedImage failed = decompressImage(damaged, *findLayoutTable(damaged));
    EXPECT_EQ(failed.damagedRow, 7u) << failed.damage;
}

// The table is rewritten at its offset, with an all-zero row after it; only the plain
// row that holds the table may lie over it, and a table past the rows grows the output.
TEST(DecompressImage, TableIsRewrittenAtItsPlace) {
    const ByteVector block = literalYaz0Block(counting(16, 1), 16);
    // The table's own row holds it (every image of withTable).
    auto image = withTable({0x200, 0x210, 0x1000, 0x1000 + std::uint32_t(block.size())}).putData(0x1000, block).bytes();
    auto table = findLayoutTable(image);
    DecompressedImage result = decompressImage(image, *table);
    ASSERT_FALSE(result.failed()) << result.damage;
    EXPECT_EQ(checkTableReadsBack(result.bytes, rewrittenTable(*table)), std::nullopt);

    // A compressed row over the table's place, or a plain one holding it but stored
    // elsewhere: its bytes would be lost, so nothing is laid out.
    for (const FileTableRow& row : {FileTableRow{0x130, 0x150, 0x1000, 0x1000 + std::uint32_t(block.size())},
                                    FileTableRow{0xF0, 0x200, 0x1000, 0}}) {
        image = withTable({row.start, row.end, row.storedStart, row.storedEnd,  // then a sound compressed row
                           0x300, 0x310, 0x1000, 0x1000 + std::uint32_t(block.size())})
                    .putData(0x1000, block)
                    .bytes();
        result = decompressImage(image, *findLayoutTable(image));
        EXPECT_EQ(result.damagedRow, 2u);
        EXPECT_NE(result.damage.find("overlap the file table rewritten at 00000100"), std::string::npos) << result.damage;
    }

    // A table far past the rows: the output grows to hold it, padding before it.
    image = ImageBuilder(0x40000)
                .putWords(0, {0x80371240})
                .putWords(0x30000, {0, 0x1000, 0, 0, 0x1000, 0x1010, 0x1000, 0, 0x2000, 0x2010, 0x2000,
                                    0x2000 + std::uint32_t(block.size())})
                .put(0x1000, std::string(16, 'P'))
                .putData(0x2000, block)
                .bytes();
    table = findLayoutTable(image);
    ASSERT_TRUE(table);
    result = decompressImage(image, *table);
    ASSERT_FALSE(result.failed()) << result.damage;
    EXPECT_EQ(result.bytes.size(), 0x34000u);
    EXPECT_EQ(checkTableReadsBack(result.bytes, rewrittenTable(*table)), std::nullopt);
    EXPECT_EQ(bytesOf(result, 0x3000, 0x30000), ByteVector(0x2D000, 0xFF));
    EXPECT_EQ(bytesOf(result, 0x2000, 0x2010), counting(16, 1));
}

// Bytes no row covers are zero (FF in the padding); non-zero ones in front of the first
// compressed row's stored bytes, or under the padding of an image with no compressed
// row, are counted, or kept when asked for.
TEST(DecompressImage, BytesNoRowCoversAreCountedOrKept) {
    const ByteVector block = literalYaz0Block(counting(16, 1), 16);
    const auto compressed = withTable({0x200, 0x210, 0x2000, 0x2000 + std::uint32_t(block.size())})
                                .put(0x180, "keep me")
                                .put(0x1800, "qqqqqqqq")
                                .putData(0x2000, block)
                                .put(0x2800, "past the stored bytes")
                                .bytes();
    const auto plain = withTable({0x200, 0x210, 0x200, 0}).put(0x200, "covered").put(0x1800, "zzzz").bytes();
    struct Case {
        const char* what;
        const ByteVector& image;
        bool keep;
        std::uint64_t dropped, firstDropped;
        std::uint32_t at;
        ByteVector expectedAt;
    } cases[] = {
        {"compressed, zeros", compressed, false, 15, 0x180, 0x180, ByteVector(7, 0)},
        {"compressed, kept", compressed, true, 0, 0, 0x180, ByteVector{'k', 'e', 'e', 'p', ' ', 'm', 'e'}},
        {"compressed, kept only in front of the stored bytes", compressed, true, 0, 0, 0x2800, ByteVector(7, 0xFF)},
        {"plain, padded", plain, false, 4, 0x1800, 0x1800, ByteVector(4, 0xFF)},
        {"plain, kept", plain, true, 0, 0, 0x1800, ByteVector(4, 'z')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LayoutOptions options;
        options.keepUncovered = c.keep;
        const DecompressedImage result = decompressImage(c.image, *findLayoutTable(c.image), options);
        ASSERT_FALSE(result.failed()) << result.damage;
        EXPECT_EQ(result.droppedBytes, c.dropped);
        EXPECT_EQ(result.firstDropped, c.firstDropped);
        EXPECT_EQ(bytesOf(result, c.at, c.at + std::uint32_t(c.expectedAt.size())), c.expectedAt);
    }
}

// A plain row stored away from its address in an image with no compressed row keeps
// its bytes where the table says they are: the padding starts after them.
TEST(DecompressImage, PaddingSparesThePlainRowsStoredBytes) {
    const auto image = withTable({0x200, 0x210, 0x2000, 0}).put(0x2000, std::string(16, 'S')).bytes();
    const DecompressedImage result = decompressImage(image, *findLayoutTable(image));
    ASSERT_FALSE(result.failed()) << result.damage;
    EXPECT_EQ(bytesOf(result, 0x2000, 0x2010), ByteVector(16, 'S'));
    EXPECT_EQ(bytesOf(result, 0x3000, 0x4000), ByteVector(0x1000, 0xFF));
}

// A row's stored bytes are those of its exported file turned big endian from the file's
// own first byte, wherever the row starts against the image's pairs or words.
TEST(RowStoredBytes, MatchTheExportedFileInEveryOrder) {
    const ByteVector stored = counting(61, 0);  // a last word that is not whole
    for (ByteOrder order : {ByteOrder::bigEndian, ByteOrder::pairSwapped, ByteOrder::wordSwapped}) {
        ByteVector view = stored;
        toBigEndian(view, order);
        for (std::uint32_t start = 0; start < 8; ++start) {
            for (std::uint32_t end : {start + 8, start + 9, start + 10, start + 11, 61u, 70u}) {
                ByteVector file(stored.begin() + start, stored.begin() + std::min(end, 61u));
                toBigEndian(file, order);
                std::vector<std::uint8_t> copy;
                const Bytes got = rowStoredBytes(view, {0x100, 0x200, start, end}, order, copy);
                EXPECT_EQ(ByteVector(got.begin(), got.end()), file) << int(order) << " " << start << "-" << end;
            }
        }
    }
}

}  // namespace
}  // namespace romdig
