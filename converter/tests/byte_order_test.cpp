/*
 * Tests the byte-order table and the in-place conversion of images between big endian, little
 * endian and Doctor V64. Each conversion is checked against a slow reference that first undoes the
 * source order to big endian and then applies the target's. The checks run on single 4-byte words,
 * on short buffers whose last bytes form no whole group, and on a large random buffer placed one
 * byte off its start. A guard byte and a null, empty buffer check that nothing outside the given
 * length is touched.
 */
#include "byte_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace orderflip {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Includes None, so the pair loops also cover conversions from and to an unknown order.
constexpr ByteOrder allOrders[] = {ByteOrder::BigEndian, ByteOrder::LittleEndian, ByteOrder::DoctorV64,
                                   ByteOrder::None};

// The conversion as two plain byte-by-byte steps through big endian, whole groups only.
void referenceStep(Bytes& b, ByteOrder order) {
    // Each step is its own inverse, so the same step both undoes a source order and applies a
    // target order; big endian and None leave the bytes as they are.
    if (order == ByteOrder::LittleEndian) {
        // Only whole words move: for 10 bytes the groups start at 0 and 4, and bytes 8 and 9 stay
        // put.
        for (std::size_t i = 0; i + 4 <= b.size(); i += 4) std::reverse(b.begin() + i, b.begin() + i + 4);
    } else if (order == ByteOrder::DoctorV64) {
        // For an odd length the last byte has no partner and is left alone.
        for (std::size_t i = 0; i + 2 <= b.size(); i += 2) std::swap(b[i], b[i + 1]);
    }
}

// A None target leaves the bytes as the first step made them, that is, in big endian.
Bytes referenceConvert(Bytes b, ByteOrder from, ByteOrder to) {
    referenceStep(b, from);
    if (to != ByteOrder::None) referenceStep(b, to);
    return b;
}

// Bytes 0, 1, 2 and so on, wrapping past 255, so every position's move shows in the result.
Bytes counting(std::size_t length) {
    // Grown byte by byte: std::iota over a sized vector trips a false
    // -Wstringop-overflow warning of GCC 12 for Windows.
    Bytes b;
    b.reserve(length);
    for (std::size_t i = 0; i < length; ++i) b.push_back(static_cast<std::uint8_t>(i));
    return b;
}

TEST(ByteOrderTable, FirstByteTextAndExtension) {
    struct Case {
        std::optional<std::uint8_t> first;
        ByteOrder order;
        const char* text;
        const char* extension;
    } cases[] = {
        {0x80, ByteOrder::BigEndian, "Big Endian [ A B C D ]", ".rom"},
        {0x40, ByteOrder::LittleEndian, "Little Endian [ D C B A ]", ".bin"},
        {0x37, ByteOrder::DoctorV64, "Doctor V64 [ B A D C ]", ".v64"},
        {0x12, ByteOrder::None, " Formato sconosciuto ", ""},
        {0x00, ByteOrder::None, " Formato sconosciuto ", ""},
        {std::nullopt, ByteOrder::None, " Formato sconosciuto ", ""},  // empty file
    };
    for (const auto& c : cases) {
        const ByteOrder order = orderFromFirstByte(c.first);
        EXPECT_EQ(order, c.order) << c.text;
        EXPECT_EQ(orderText(order), c.text);
        EXPECT_EQ(orderExtension(order), c.extension);
    }
    // The numbers behind the three known orders are pinned as well as their table entries.
    EXPECT_EQ(static_cast<int>(ByteOrder::BigEndian), 2130);
    EXPECT_EQ(static_cast<int>(ByteOrder::LittleEndian), 2131);
    EXPECT_EQ(static_cast<int>(ByteOrder::DoctorV64), 2132);
}

// Each ordered pair of distinct known orders on one word, plus None as source; from None to Doctor
// V64, 1 2 3 4 becomes 2 1 4 3.
TEST(ConvertImage, FirstWordOfEveryPair) {
    struct Case {
        ByteOrder from, to;
        Bytes before, after;
    } cases[] = {
        {ByteOrder::DoctorV64, ByteOrder::BigEndian, {0x37, 0x80, 0x40, 0x12}, {0x80, 0x37, 0x12, 0x40}},
        {ByteOrder::LittleEndian, ByteOrder::BigEndian, {0x40, 0x12, 0x37, 0x80}, {0x80, 0x37, 0x12, 0x40}},
        {ByteOrder::LittleEndian, ByteOrder::DoctorV64, {0x40, 0x12, 0x37, 0x80}, {0x37, 0x80, 0x40, 0x12}},
        {ByteOrder::DoctorV64, ByteOrder::LittleEndian, {0x37, 0x80, 0x40, 0x12}, {0x40, 0x12, 0x37, 0x80}},
        {ByteOrder::BigEndian, ByteOrder::LittleEndian, {0x80, 0x37, 0x12, 0x40}, {0x40, 0x12, 0x37, 0x80}},
        {ByteOrder::BigEndian, ByteOrder::DoctorV64, {0x80, 0x37, 0x12, 0x40}, {0x37, 0x80, 0x40, 0x12}},
        // An unknown order is taken as big endian.
        {ByteOrder::None, ByteOrder::DoctorV64, {1, 2, 3, 4}, {2, 1, 4, 3}},
        {ByteOrder::None, ByteOrder::BigEndian, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (auto& c : cases) {
        convertImage(c.before.data(), c.before.size(), c.from, c.to);
        EXPECT_EQ(c.before, c.after) << static_cast<int>(c.from) << " -> " << static_cast<int>(c.to);
    }
}

TEST(ConvertImage, PartialLastGroupsStayAsTheStepsLeaveThem) {
    // Worked case: little endian to Doctor V64 on 10 bytes reverses words 0-3 and 4-7, giving 3 2
    // 1 0 7 6 5 4 8 9, then swaps every pair, giving 2 3 0 1 6 7 4 5 9 8.
    struct Case {
        ByteOrder from, to;
        std::size_t length;
        Bytes after;
    } cases[] = {
        {ByteOrder::BigEndian, ByteOrder::LittleEndian, 11, {3, 2, 1, 0, 7, 6, 5, 4, 8, 9, 10}},
        {ByteOrder::BigEndian, ByteOrder::DoctorV64, 11, {1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 10}},
        {ByteOrder::LittleEndian, ByteOrder::DoctorV64, 10, {2, 3, 0, 1, 6, 7, 4, 5, 9, 8}},
        {ByteOrder::DoctorV64, ByteOrder::LittleEndian, 9, {2, 3, 0, 1, 6, 7, 4, 5, 8}},
    };
    for (const auto& c : cases) {
        // A guard byte after the image shows that nothing beyond it is touched.
        Bytes data = counting(c.length);
        data.push_back(0xEE);
        // Only c.length is passed, so the guard sits just past the image.
        convertImage(data.data(), c.length, c.from, c.to);
        EXPECT_EQ(data.back(), 0xEE);
        data.pop_back();
        EXPECT_EQ(data, c.after) << static_cast<int>(c.from) << " -> " << static_cast<int>(c.to);
    }
}

// Lengths 8 to 11 give every remainder modulo 4: no tail, one byte, a pair, and a pair plus a
// byte.
TEST(ConvertImage, EveryPairMatchesTheTwoStepsOn8To11Bytes) {
    for (ByteOrder from : allOrders) {
        for (ByteOrder to : allOrders) {
            for (std::size_t length = 8; length <= 11; ++length) {
                Bytes data = counting(length);
                convertImage(data.data(), data.size(), from, to);
                EXPECT_EQ(data, referenceConvert(counting(length), from, to))
                    << static_cast<int>(from) << " -> " << static_cast<int>(to) << " length " << length;
            }
        }
    }
}

TEST(ConvertImage, LargeUnalignedBufferMatchesTheTwoSteps) {
    // Long enough for the vectorised loops, started off alignment, with a tail.
    std::mt19937 random(7);
    // 65539 bytes, since << binds tighter than |: 65536 plus a 3-byte tail that fills no whole
    // word.
    Bytes source(1 << 16 | 3);
    for (auto& b : source) b = static_cast<std::uint8_t>(random());
    for (ByteOrder from : allOrders) {
        for (ByteOrder to : allOrders) {
            // One leading spare byte puts the image at data() + 1, off the start the vector was
            // given.
            Bytes data(source.size() + 1);
            std::copy(source.begin(), source.end(), data.begin() + 1);
            convertImage(data.data() + 1, source.size(), from, to);
            EXPECT_TRUE(std::equal(data.begin() + 1, data.end(), referenceConvert(source, from, to).begin()))
                << static_cast<int>(from) << " -> " << static_cast<int>(to);
        }
    }
}

// Shorter than a word, reverseWords changes nothing; swapPairs swaps the one full pair and leaves
// the odd byte, and a single byte stays as is.
TEST(ConvertImage, TinyImagesAndEmptyBuffer) {
    Bytes three{1, 2, 3};
    reverseWords(three.data(), three.size());
    EXPECT_EQ(three, (Bytes{1, 2, 3}));
    swapPairs(three.data(), three.size());
    EXPECT_EQ(three, (Bytes{2, 1, 3}));
    Bytes one{9};
    swapPairs(one.data(), one.size());
    EXPECT_EQ(one, Bytes{9});
    // A null pointer with length zero must return without reading or writing.
    convertImage(nullptr, 0, ByteOrder::LittleEndian, ByteOrder::DoctorV64);
}

}  // namespace
}  // namespace orderflip
