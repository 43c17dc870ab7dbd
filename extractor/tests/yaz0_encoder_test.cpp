#include "yaz0_encoder.h"

#include "yaz0.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Buffer = std::vector<std::uint8_t>;

Buffer randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    Buffer b(size);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    return b;
}

Buffer textLike(std::size_t size) {
    static const char* words[] = {"the ", "scene ", "room ", "actor ", "object ", "of ", "link ", "a ", "\n"};
    std::mt19937 rng(5);
    Buffer b;
    while (b.size() < size) {
        const std::string w = words[rng() % 9];
        b.insert(b.end(), w.begin(), w.end());
    }
    b.resize(size);
    return b;
}

Buffer repeated(const Buffer& part, int times) {
    Buffer b;
    for (int i = 0; i < times; ++i) b.insert(b.end(), part.begin(), part.end());
    return b;
}

// Decodes as the unpacker does and checks that exactly the stream is consumed.
Buffer roundTrip(const Buffer& input, const Buffer& stream) {
    const auto size = static_cast<std::int32_t>(input.size());
    const std::int32_t capacity = romdig::yaz0OutputCapacity(size, static_cast<std::int64_t>(stream.size()));
    Buffer out(static_cast<std::size_t>(capacity));
    const romdig::Yaz0Result r = romdig::decodeYaz0(stream.data(), static_cast<std::int32_t>(stream.size()),
                                                    out.data(), capacity, size);
    EXPECT_EQ(r.bytesRead, static_cast<std::int32_t>(stream.size()));
    out.resize(static_cast<std::size_t>(r.bytesWritten));
    return out;
}

TEST(Yaz0Encoder, RoundTripsExactly) {
    Buffer mixed = textLike(20000);
    for (const Buffer& part : {randomBytes(9000, 2), Buffer(70000, 0), repeated({1, 2, 3, 4, 5, 6, 7}, 3000)})
        mixed.insert(mixed.end(), part.begin(), part.end());
    const struct {
        const char* what;
        Buffer input;
    } cases[] = {
        {"empty", {}},
        {"one byte", {42}},
        {"two equal bytes", {7, 7}},
        {"exactly one full group", randomBytes(8, 1)},
        {"exactly two full groups of a run", Buffer(8 * 273 + 1, 9)},
        {"run of 274", Buffer(274, 0)},
        {"short periods", repeated({1, 2, 3}, 500)},
        {"random", randomBytes(100000, 3)},
        {"text", textLike(100000)},
        {"mixed", mixed},
    };
    for (const auto& c : cases) {
        const Buffer stream = romdig::encodeYaz0Stream(c.input);
        EXPECT_EQ(roundTrip(c.input, stream), c.input) << c.what;
    }
}

TEST(Yaz0Encoder, UsesTheWholeWindowAndTheLongForm) {
    const Buffer block = randomBytes(4096, 9);
    const Buffer atWindow = repeated(block, 2);
    Buffer pastWindow = repeated(block, 2);
    pastWindow.insert(pastWindow.begin() + std::ptrdiff_t(block.size()), 0x55);

    const std::size_t nearSize = romdig::encodeYaz0Stream(atWindow).size();
    const std::size_t farSize = romdig::encodeYaz0Stream(pastWindow).size();
    EXPECT_LT(nearSize, 4096 * 9 / 8 + 100);  // the copy 4096 back costs next to nothing
    EXPECT_GT(farSize, 8192);                 // 4097 back is out of reach
    EXPECT_EQ(roundTrip(atWindow, romdig::encodeYaz0Stream(atWindow)), atWindow);
    EXPECT_EQ(roundTrip(pastWindow, romdig::encodeYaz0Stream(pastWindow)), pastWindow);

    // 100000 zeros: runs of 273 in 3 bytes each, one code byte per eight.
    EXPECT_LT(romdig::encodeYaz0Stream(Buffer(100000, 0)).size(), 100000 / 273 * 3 * 9 / 8 + 10);
}

TEST(Yaz0Encoder, BlockIsHeaderThenStream) {
    const Buffer input = textLike(0x012345);
    const Buffer block = romdig::encodeYaz0Block(input);
    const Buffer header = {'Y', 'a', 'z', '0', 0x00, 0x01, 0x23, 0x45, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_GE(block.size(), header.size());
    EXPECT_EQ(Buffer(block.begin(), block.begin() + 16), header);
    EXPECT_EQ(Buffer(block.begin() + 16, block.end()), romdig::encodeYaz0Stream(input));
}

}  // namespace
