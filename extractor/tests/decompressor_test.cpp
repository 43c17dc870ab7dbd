// The decompressed layout on small hand-made images.
#include "decompressor.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace romdig {
namespace {

using test::ByteVector;
using test::ImageBuilder;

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
    const ByteVector& out = result.bytes;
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

}  // namespace
}  // namespace romdig
