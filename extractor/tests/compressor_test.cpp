// The cartridge layout compressImage makes, checked on a small hand-made decompressed
// image whose every offset is worked out here, and the rows it refuses.
#include "layout/compressor.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "layout/row_choice.h"
#include "sample_rom.h"
#include "yaz0_encoder.h"

namespace romdig {
namespace {

using ByteVector = std::vector<std::uint8_t>;
// Both stored words all ones mark a row with no data in the image, as row 4 shows.
constexpr std::uint32_t absent = 0xFFFFFFFF;

// Header row, the row holding the table (8 rows at 0x1000), a plain row of odd length,
// a compressed row, an absent row listed out of address order, an empty row and a
// plain row sharing a start, and a tiny compressed row that its block outgrows.
struct Hand {
    // The image is 0x4000 bytes, so row 7 must end within it.
    ByteVector image = romgen::sampleContents(7, 0x4000);
    // The table sits at 0x1000 with eight 16-byte rows, filling row 1 (0x1000-0x1080) exactly. Row
    // 2 ends at 0x1093, leaving a gap up to 0x10A0. Plain rows store at their own address with a
    // stored end of 0.
    LayoutTable table{0x1000,
                      {{0, 0x1000, 0, 0},
                       {0x1000, 0x1080, 0x1000, 0},
                       {0x1080, 0x1093, 0x1080, 0},
                       {0x10A0, 0x30A0, 0x10A0, 0},
                       {0x5000, 0x5000, absent, absent},
                       {0x30A0, 0x30A0, 0x30A0, 0},
                       {0x30A0, 0x3100, 0x30A0, 0},
                       {0x3100, 0x3105, 0x3100, 0}},
                      0,
                      1};
    // Rows 3 (0x2000 bytes) and 7 (5 bytes) are the ones to compress.
    std::vector<bool> compress{false, false, false, true, false, false, false, true};
};

ByteVector slice(const ByteVector& bytes, std::size_t from, std::size_t to) {
    return ByteVector(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

// Rounds up to a multiple of 16; for example 0x1093 becomes 0x10A0, and 0x10A0 stays.
std::size_t round16(std::size_t value) { return (value + 15) / 16 * 16; }

TEST(CompressImage, LaysRowsOutAtARunningOffsetAndPadsTo8MiB) {
    const Hand h;
    // Built with the same encoder, so only placement is under test.
    const ByteVector block3 = encodeYaz0Block(slice(h.image, 0x10A0, 0x30A0));
    const ByteVector block7 = encodeYaz0Block(slice(h.image, 0x3100, 0x3105));
    // Rows before row 3 keep their places, so its block lands at 0x10A0. If the block were 0x1234
    // bytes, 0x10A0 + 0x1234 = 0x22D4 would round up to 0x22E0.
    const std::size_t end3 = round16(0x10A0 + block3.size());  // row 5 (empty) and row 6 start here
    // Row 6 (0x30A0-0x3100, 0x60 bytes) is copied plain at end3 and row 7 follows it. Since end3
    // is aligned, at7 is too.
    const std::size_t at7 = end3 + 0x60;
    const std::size_t end = round16(at7 + block7.size());

    ByteVector expected(8u << 20, 0);
    // The first 0x1093 bytes (header, table area and row 2) stay put. The table's bytes are then
    // replaced by the rewritten rows below.
    std::copy_n(h.image.begin(), 0x1093, expected.begin());  // rows 0 to 2 keep their places
    std::copy(block3.begin(), block3.end(), expected.begin() + 0x10A0);
    std::copy_n(h.image.begin() + 0x30A0, 0x60, expected.begin() + static_cast<std::ptrdiff_t>(end3));
    std::copy(block7.begin(), block7.end(), expected.begin() + static_cast<std::ptrdiff_t>(at7));
    // Past the data the image is filled up to 8 MiB with each byte's offset mod 256. Bytes between
    // the last block and `end` stay zero.
    for (std::size_t i = end; i < expected.size(); ++i) expected[i] = static_cast<std::uint8_t>(i % 256);
    // Compressed rows get both stored bounds, and moved plain rows a new stored start with end 0.
    // The absent row stays as it was, and the empty row 5 shares row 6's new start.
    const std::vector<FileTableRow> rows = {{0, 0x1000, 0, 0},
                                            {0x1000, 0x1080, 0x1000, 0},
                                            {0x1080, 0x1093, 0x1080, 0},
                                            {0x10A0, 0x30A0, 0x10A0, static_cast<std::uint32_t>(end3)},
                                            {0x5000, 0x5000, absent, absent},
                                            {0x30A0, 0x30A0, static_cast<std::uint32_t>(end3), 0},
                                            {0x30A0, 0x3100, static_cast<std::uint32_t>(end3), 0},
                                            {0x3100, 0x3105, static_cast<std::uint32_t>(at7), static_cast<std::uint32_t>(end)}};
    // The rewritten table is expected at 0x1000, 16 big-endian bytes per row.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        writeBigEndian32(expected.data() + 0x1000 + 16 * i, rows[i].start);
        writeBigEndian32(expected.data() + 0x1004 + 16 * i, rows[i].end);
        writeBigEndian32(expected.data() + 0x1008 + 16 * i, rows[i].storedStart);
        writeBigEndian32(expected.data() + 0x100C + 16 * i, rows[i].storedEnd);
    }

    // Five threads is more than the rows to compress; every count must give the same bytes.
    for (const unsigned threads : {1u, 2u, 5u}) {
        SCOPED_TRACE(threads);
        std::uint64_t lastDone = 0, lastTotal = 0;
        const CompressedImage result =
            compressImage(h.image, h.table, h.compress,
                          {.threads = threads, .progress = [&](std::uint64_t done, std::uint64_t total) {
                               // Progress may repeat a value but never go back.
                               EXPECT_GE(done, lastDone);
                               lastDone = done;
                               lastTotal = total;
                           }});
        ASSERT_EQ(result.failure, "");
        EXPECT_EQ(result.compressedRows, 2u);
        // 0x2005 is the decoded size of row 3 (0x2000) plus row 7 (5). Progress counts only the
        // bytes being compressed and ends at its total.
        EXPECT_EQ(lastDone, 0x2005u);
        EXPECT_EQ(lastTotal, 0x2005u);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(result.rows[i].storedStart, rows[i].storedStart) << "row " << i;
            EXPECT_EQ(result.rows[i].storedEnd, rows[i].storedEnd) << "row " << i;
        }
        ASSERT_EQ(result.bytes.size(), expected.size());
        // Reports the first differing offset in hex instead of dumping 8 MiB.
        const auto firstDifference = std::mismatch(result.bytes.begin(), result.bytes.end(), expected.begin());
        EXPECT_TRUE(firstDifference.first == result.bytes.end())
            << "first difference at " << std::hex << (firstDifference.first - result.bytes.begin());
    }
}

TEST(CompressImage, RefusesRowsItCannotLayOutBeforeEncoding) {
    struct Case {
        const char* what;
        std::size_t row;
        FileTableRow changed;
        // The value 99 means no extra row is marked.
        std::size_t compressed;  // one more row to compress, or 99
        std::optional<std::size_t> failedRow;
        const char* message;
    };
    const Case cases[] = {
        {"past the end", 7, {0x3100, 0x4010, 0x3100, 0}, 99, 7, "past the end of the image"},
        {"overlap", 6, {0x3090, 0x3100, 0x3090, 0}, 99, 6, "overlaps row 3 (000010A0-000030A0)"},
        {"backwards", 2, {0x1080, 0x1070, 0x1080, 0}, 99, 2, "ends before it starts"},
        {"still compressed", 2, {0x1080, 0x1093, 0x1080, 0x2000}, 99, 2, "stored compressed"},
        {"away from its address", 2, {0x1080, 0x1093, 0x1090, 0}, 99, 2, "not at its address"},
        {"table row compressed", 2, {0x1080, 0x1093, 0x1080, 0}, 1, 1, "holds the file table"},
        {"compressed before the table", 2, {0x1080, 0x1093, 0x1080, 0}, 0, 0, "would move the table"},
        {"gap before the table", 0, {0, 0xF00, 0, 0}, 99, 1, "would move from 00001000 to 00000F00"},
        {"table in no row", 1, {0x1000, 0x1070, 0x1000, 0}, 99, std::nullopt, "lies in no single row;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Hand h;
        h.table.rows[c.row] = c.changed;
        if (c.compressed != 99) h.compress[c.compressed] = true;
        // Set by any progress call, which shows the refusal came before any encoding.
        bool encoded = false;
        const CompressedImage result = compressImage(
            h.image, h.table, h.compress, {.progress = [&](std::uint64_t, std::uint64_t) { encoded = true; }});
        EXPECT_NE(result.failure.find(c.message), std::string::npos) << result.failure;
        EXPECT_EQ(result.failedRow, c.failedRow);
        EXPECT_TRUE(result.bytes.empty());
        EXPECT_FALSE(encoded) << "refused only after encoding";
    }
}

TEST(CompressImage, RefusesAnImageLargerThanTheLimit) {
    // 9 MiB in one plain row: over an 8 MiB limit however the rest compresses.
    const ByteVector image(9u << 20, 0);
    // Row 2 runs to 0x900000, so even its plain copy ends past 8 MiB.
    const LayoutTable table{0x1000, {{0, 0x1000, 0, 0}, {0x1000, 0x1080, 0x1000, 0}, {0x1080, 0x900000, 0x1080, 0}}, 0, 0};
    const CompressedImage result = compressImage(image, table, {false, false, false}, {.maxSize = 8u << 20});
    EXPECT_EQ(result.failedRow, 2u);
    EXPECT_NE(result.failure.find("grows past 00800000"), std::string::npos) << result.failure;
    // Without maxSize, the same image is not refused.
    EXPECT_TRUE(compressImage(image, table, {false, false, false}).failure.empty());
}

TEST(RowChoice, ParsesIndexListsAndRejectsAnythingElse) {
    // Ranges are inclusive, and the order given is kept.
    EXPECT_EQ(parseRowList("0-1,3,5-9"), (std::vector<RowRange>{{0, 1}, {3, 3}, {5, 9}}));
    // Spaces around items are allowed, and a one-row range such as 2-2 is kept as written.
    EXPECT_EQ(parseRowList(" 4 , 2-2"), (std::vector<RowRange>{{4, 4}, {2, 2}}));
    // Refused: empty items, open or reversed ranges, signs, hex, inner spaces, numbers too big to
    // fit and other separators.
    for (const char* bad : {"", ",", "1,", ",1", "1,,2", "a", "1-", "-1", "3-1", "1-2-3", "+1", "0x3", "1 2",
                            "99999999999999999999999", "1;2"}) {
        EXPECT_FALSE(parseRowList(bad)) << '"' << bad << '"';
    }
}

TEST(RowChoice, CountsRowsByAddressAndMatchesAnOriginalsRows) {
    const Hand h;
    // Virtual-start order: 0 1 2 3 5 6 7 4.
    RowChoice byIndex = chooseRowsByIndex(h.table, {{3, 3}, {6, 6}});
    EXPECT_EQ(byIndex.error, "");
    EXPECT_EQ(byIndex.compress, (std::vector<bool>{false, false, false, true, false, false, false, true}));
    EXPECT_NE(chooseRowsByIndex(h.table, {{7, 7}}).error.find("row 7 (00005000-00005000) has no data"), std::string::npos);
    EXPECT_NE(chooseRowsByIndex(h.table, {{2, 8}}).error.find("row 8 is out of range; the table has 8 rows, 0 to 7"),
              std::string::npos);

    // The original compresses the empty row and row 6, which share a start, and a
    // row the image does not have; its absent row has a different span.
    LayoutTable original = h.table;
    // In this original, rows 5 and 6 share the start 0x30A0 and are both stored compressed.
    original.rows[5] = {0x30A0, 0x30A0, 0x3000, 0x3010};
    original.rows[6] = {0x30A0, 0x3100, 0x3010, 0x3040};
    // This row's span 0x9000-0x9100 matches no row of the image.
    original.rows.push_back({0x9000, 0x9100, 0x4000, 0x4040});
    const RowChoice like = chooseRowsLike(h.table, original);
    // Rows are matched by their address span, so rows 5 and 6 are chosen. Rows 3 and 7 are plain
    // in the original and are not chosen, and the unmatched row only warns.
    EXPECT_EQ(like.compress, (std::vector<bool>{false, false, false, false, false, true, true, false}));
    ASSERT_EQ(like.warnings.size(), 1u);
    EXPECT_NE(like.warnings[0].find("row 8 (00009000-00009100)"), std::string::npos) << like.warnings[0];
    // An original with nothing compressed gives no rows to compress and says so as its only
    // warning.
    EXPECT_EQ(chooseRowsLike(h.table, h.table).warnings,
              std::vector<std::string>{"the original has no compressed rows, so none is compressed"});
}

}  // namespace
}  // namespace romdig
