/*
 * Tests ProgressBar by checking each fast path against a plain step-by-step reference. runCopy is
 * checked against update with copyCells at every byte, and updateScan against update with
 * scanCells every 8 bytes. Further cases fix exact cell counts from the formulas and the exact
 * bytes drawn: 50 backspaces before each redraw, then the filled and empty cells in code page 437
 * or UTF-8. A redraw happens only when the count grows, and erase leaves 50 trailing backspaces.
 */
#include "progress.h"

#include <gtest/gtest.h>

#include <sstream>

namespace romdig {
namespace {

// What a byte-by-byte copy loop prints for a copy of `length` bytes.
std::string perByteOutput(std::int32_t length, CellStyle style) {
    std::ostringstream out;
    ProgressBar bar(out, style);
    // The reference calls update once per byte offset; runCopy has to produce the same stream
    // without visiting every byte.
    for (std::int64_t k = 0; k < length; ++k) bar.update(ProgressBar::copyCells(k, length));
    bar.erase();
    return out.str();
}

std::string jumpingOutput(std::int32_t length, CellStyle style) {
    std::ostringstream out;
    ProgressBar bar(out, style);
    bar.runCopy(length);
    bar.erase();
    return out.str();
}

TEST(ProgressBar, CopyOutputMatchesByteByByteLoop) {
    // Lengths on both sides of 50 and 100 and their multiples, plus large ones, check that the
    // jumps land on the same cell boundaries as the per-byte loop.
    for (std::int32_t length : {0, 1, 2, 3, 7, 49, 50, 51, 99, 100, 101, 199, 333, 1000, 4097, 65537, 1234567}) {
        EXPECT_EQ(jumpingOutput(length, CellStyle::codePage437), perByteOutput(length, CellStyle::codePage437))
            << length;
    }
    EXPECT_EQ(jumpingOutput(777, CellStyle::utf8), perByteOutput(777, CellStyle::utf8));
}

TEST(ProgressBar, ScanUpdatesMatchTheFormulaAtEveryStep) {
    for (std::uint32_t size : {9u, 100u, 4099u, 0x200000u, 0x3FFFFF1u}) {
        std::ostringstream fast, plain;
        ProgressBar a(fast, CellStyle::codePage437), b(plain, CellStyle::codePage437);
        // Steps of 8 bytes; sizes that are not multiples of 8, such as 9, 4099 and 0x3FFFFF1, end
        // on a partial step.
        for (std::int64_t offset = 0; offset < std::int64_t(size); offset += 8) {
            a.updateScan(offset, size);
            b.update(ProgressBar::scanCells(offset, size));
        }
        EXPECT_EQ(fast.str(), plain.str()) << size;
    }
}

TEST(ProgressBar, CellCountsFollowTheFloatingPointFormula) {
    EXPECT_EQ(ProgressBar::copyCells(58, 100), 28);  // 58/100*100 is 57.99999999999999
    EXPECT_EQ(ProgressBar::copyCells(99, 100), 49);  // never all 50
    EXPECT_EQ(ProgressBar::scanCells(1000, 8000), 6);
    EXPECT_EQ(ProgressBar::scanCells(160, 8000), 1);
}

TEST(ProgressBar, DrawsOnlyWhenItGrows) {
    std::ostringstream out;
    ProgressBar bar(out, CellStyle::codePage437);
    bar.update(0);
    const std::string first = out.str();
    // The first update draws the whole bar, backing up 50 cells and painting all 50 as empty, even
    // at zero.
    EXPECT_EQ(first, std::string(50, '\b') + std::string(50, '\xB1'));
    bar.update(0);
    // An update with an unchanged count writes nothing.
    EXPECT_EQ(out.str(), first);
    bar.update(2);
    // Growing to 2 redraws the whole bar: 50 backspaces, then 2 filled cells and 48 empty ones.
    EXPECT_EQ(out.str().substr(first.size()), std::string(50, '\b') + "\xDB\xDB" + std::string(48, '\xB1'));
    bar.erase();
    // erase writes 50 backspaces at the end of the stream.
    EXPECT_EQ(out.str().substr(out.str().size() - 50), std::string(50, '\b'));
}

TEST(ProgressBar, Utf8CellsAndOneByteCopy) {
    const std::string drawn = jumpingOutput(1, CellStyle::utf8);
    std::string expected = std::string(50, '\b');
    for (int i = 0; i < 50; ++i) expected += "\xE2\x96\x92";
    expected += std::string(50, '\b');
    EXPECT_EQ(drawn, expected);
    // A zero-length copy draws no bar; only the erase's 50 backspaces appear.
    EXPECT_EQ(jumpingOutput(0, CellStyle::utf8), std::string(50, '\b'));
}

}  // namespace
}  // namespace romdig
