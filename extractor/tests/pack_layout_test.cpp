// Where pack puts changed rows, and how it fills the space an image grows by.
#include "layout/pack_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace romdig {
namespace {

// The step an image grows by when a moved row reaches past its end.
constexpr std::uint64_t mib4 = 4u << 20;

// One call of placeRows: each row's stored range (nullopt for a row with none), ranges that never
// move such as the header and tables, the resizes in the order they are applied, and the layout
// expected back.
struct PlaceCase {
    const char* what;
    std::vector<std::optional<ByteRange>> rows;
    std::vector<ByteRange> fixed;
    std::vector<RowResize> resizes;
    std::uint64_t imageSize;
    std::vector<PlacedRow> expected;
    std::uint64_t expectedSize;
};

TEST(PackLayout, KeepsWhatFitsAndMovesTheRestAfterAllData) {
    const std::vector<ByteRange> header{{0, 0x1000}};
    // Third case: the new end 0x1806 rounds up to 0x1810, past the next row at 0x1808, so the row
    // goes after the last data at 0x2000 and ends at 0x2806 rounded up, 0x2810. Last case:
    // 0x3FFFF0 + 0x3FF000 = 0x7FEFF0 passes 4 MiB, so the size becomes 8 MiB.
    const PlaceCase cases[] = {
        {"shrinks in place, end rounded up",
         {ByteRange{0x1000, 0x1800}, ByteRange{0x1800, 0x2000}}, header, {{0, 0x123, true}}, 0x4000,
         {{0, 0x1000, 0x1130, false}}, 0x4000},
        {"grows into its old end's rounding, which nobody uses",
         {ByteRange{0x1000, 0x1805}, ByteRange{0x1810, 0x2000}}, header, {{0, 0x810, true}}, 0x4000,
         {{0, 0x1000, 0x1810, false}}, 0x4000},
        {"the rounding would reach the next row: moves",
         {ByteRange{0x1000, 0x1805}, ByteRange{0x1808, 0x2000}}, header, {{0, 0x806, true}}, 0x4000,
         {{0, 0x2000, 0x2810, true}}, 0x4000},
        {"shares bytes with another row only where it no longer reaches: stays",
         {ByteRange{0x1000, 0x1800}, ByteRange{0x1400, 0x1600}}, header, {{0, 0x10, true}}, 0x4000,
         {{0, 0x1000, 0x1010, false}}, 0x4000},
        {"its new bytes would overwrite another row's: moves although it shrank",
         {ByteRange{0x1000, 0x1800}, ByteRange{0x1008, 0x1600}}, header, {{0, 0x10, true}}, 0x4000,
         {{0, 0x1800, 0x1810, true}}, 0x4000},
        {"movers one after another, after the last row's data, not the last row's",
         {ByteRange{0x3000, 0x3100}, ByteRange{0x1000, 0x1100}, std::nullopt}, header,
         {{1, 0x101, true}, {0, 0x200, true}}, 0x8000,
         {{1, 0x3100, 0x3210, true}, {0, 0x3210, 0x3410, true}}, 0x8000},
        {"tables after the data: the mover passes them",
         {ByteRange{0x1000, 0x1100}}, {{0, 0x1000}, {0x1200, 0x1300}, {0x1300, 0x1350}}, {{0, 0x180, true}}, 0x2000,
         {{0, 0x1350, 0x14D0, true}}, 0x2000},
        {"past the end: grows to the next multiple of 4 MiB",
         {ByteRange{0x1000, 0x3FFFF0}}, header, {{0, 0x3FF000, true}}, 0x400000,
         {{0, 0x3FFFF0, 0x7FEFF0, true}}, 2 * mib4},
    };
    // First case traced: row 0 at 0x1000 shrinks to 0x123 bytes, and its end 0x1123 rounds up to
    // the next multiple of 16, 0x1130, so it stays.
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        const PackLayout layout = placeRows(c.rows, c.fixed, c.resizes, c.imageSize);
        // In these cases placed holds one entry per resize, in resize order, so entries are
        // compared by position.
        ASSERT_EQ(layout.placed.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(layout.placed[i].row, c.expected[i].row);
            EXPECT_EQ(layout.placed[i].start, c.expected[i].start);
            EXPECT_EQ(layout.placed[i].end, c.expected[i].end);
            EXPECT_EQ(layout.placed[i].moved, c.expected[i].moved);
        }
        EXPECT_EQ(layout.size, c.expectedSize);
    }
}

TEST(PackLayout, PaddingIsToldByTheLastBytes) {
    std::vector<std::uint8_t> counting(0x1000);
    for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<std::uint8_t>(i);
    std::vector<std::uint8_t> ff(0x800, 0x11);
    std::fill(ff.begin() + 0x400, ff.end(), 0xFF);
    std::vector<std::uint8_t> mixed = counting;
    mixed.back() = 0;

    // Judged by the last bytes: a count reads as counting, a run of 0xFF after other bytes as
    // constant 0xFF, and a count whose final byte breaks it as constant 0.
    EXPECT_EQ(detectPadding(counting).kind, Padding::Kind::counting);
    EXPECT_EQ(detectPadding(ff).kind, Padding::Kind::constant);
    EXPECT_EQ(detectPadding(ff).value, 0xFF);
    EXPECT_EQ(detectPadding(mixed).kind, Padding::Kind::constant);
    EXPECT_EQ(detectPadding(mixed).value, 0);
    // With no bytes at all, the value is 0.
    EXPECT_EQ(detectPadding({}).value, 0);

    // The count goes on from the old end, by offset in the whole image.
    std::vector<std::uint8_t> grown = counting;
    grown.resize(0x2000, 0xAA);
    // The old end 0x1000 is passed in, so each byte from 0x1000 to 0x1FFF gets the low byte of its
    // own offset in place of the 0xAA filler.
    fillPadding(grown, counting.size(), detectPadding(counting));
    for (std::size_t i = 0; i < grown.size(); ++i) ASSERT_EQ(grown[i], static_cast<std::uint8_t>(i)) << i;
}

}  // namespace
}  // namespace romdig
