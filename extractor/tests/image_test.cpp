/*
 * Tests the byte-order layer. readRomBytes returns a fixed-length span of an image in a given
 * order and pads it with zeros outside the data. viewByteAt gives one byte of the same view, and
 * detectByteOrder picks the order from the first four stored bytes. toBigEndian rewrites a whole
 * buffer in place and undoes itself when applied twice. The last test covers hex text for bytes,
 * offset names with their warning, and four-byte word helpers.
 */
#include "image.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <vector>

namespace romdig {
namespace {

// Turns an int list into bytes, so tables can be written as plain numbers.
std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> v;
    for (int x : values) v.push_back(static_cast<std::uint8_t>(x));
    return v;
}

// Builds a ByteString char by char, so expected values may hold NUL and bytes above 0x7F.
ByteString str(std::initializer_list<int> values) {
    ByteString s;
    for (int x : values) s.push_back(static_cast<char>(x));
    return s;
}

// Each row is a stored offset, a length, an order and the expected bytes. For example, {3, 4,
// pairSwapped} takes the stored 4 and 5, pads with two zeros to the full length of 4, and gives
// the pair swapped as 5, 4, 0, 0. An offset of -1 reads a zero before the first byte.
TEST(ReadRomBytes, TableOfReads) {
    const auto data = bytes({1, 2, 3, 4, 5});
    struct Case {
        std::int64_t offset, length;
        ByteOrder order;
        ByteString expected;
    } cases[] = {
        {0, 5, ByteOrder::bigEndian, str({1, 2, 3, 4, 5})},
        {0, 5, ByteOrder::pairSwapped, str({2, 1, 4, 3, 5})},  // odd last byte as stored
        {2, 1, ByteOrder::pairSwapped, str({3})},               // one byte is never swapped
        {1, 0, ByteOrder::pairSwapped, ""},
        {3, 4, ByteOrder::bigEndian, str({4, 5, 0, 0})},     // past the end: zeros, full length
        {3, 4, ByteOrder::pairSwapped, str({5, 4, 0, 0})},
        {9, 2, ByteOrder::bigEndian, str({0, 0})},
        {-1, 2, ByteOrder::bigEndian, str({0, 1})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readRomBytes(data, c.offset, c.length, c.order), c.expected)
            << "offset " << c.offset << " length " << c.length << " order " << int(c.order);
    }
}

TEST(ReadRomBytes, KeepsNulBytesAndLaterReadsStillWork) {
    const auto data = bytes({0, 'a', 0, 'b'});
    // A read from offset 2 with length 10 returns 2 stored bytes plus 8 zeros, and the NULs in the
    // data do not shorten it.
    EXPECT_EQ(readRomBytes(data, 2, 10, ByteOrder::bigEndian).size(), 10u);
    // A whole read after the overlong one still gives the stored bytes unchanged.
    EXPECT_EQ(readRomBytes(data, 0, 4, ByteOrder::bigEndian), str({0, 'a', 0, 'b'}));
}

TEST(ViewByteAt, PairSwappedViewKeepsOddLastByte) {
    const auto data = bytes({'a', 'm', 'e', 'k', 'X'});
    const char* expected = "makeX";
    // In the pair-swapped view, each index takes the byte of its partner in the pair. Index 4 of a
    // five-byte image has no partner and is shown as stored.
    for (std::uint64_t i = 0; i < 5; ++i) EXPECT_EQ(viewByteAt(data, i, ByteOrder::pairSwapped), std::uint8_t(expected[i])) << i;
    EXPECT_EQ(viewByteAt(data, 1, ByteOrder::bigEndian), 'm');
    // Past the end, the view gives 0 rather than failing.
    EXPECT_EQ(viewByteAt(data, 5, ByteOrder::pairSwapped), 0);

    // Word-swapped: each whole word reversed; the bytes of a last, partial word as stored.
    const auto words = bytes({'e', 'k', 'a', 'm', 'X', 'Y'});
    const char* seen = "makeXY";
    // The first four bytes e,k,a,m are reversed into m,a,k,e. The two-byte tail X,Y has no whole
    // word and appears as stored.
    for (std::uint64_t i = 0; i < 6; ++i) EXPECT_EQ(viewByteAt(words, i, ByteOrder::wordSwapped), std::uint8_t(seen[i])) << i;
    // Starting at view index 2, the read gives k, e, then the tail X, Y, then two zeros to reach
    // length 6.
    EXPECT_EQ(readRomBytes(words, 2, 6, ByteOrder::wordSwapped), str({'k', 'e', 'X', 'Y', 0, 0}));
}

TEST(ByteOrders, DetectedFromTheFirstWordAndUndoneInPlace) {
    struct Case {
        std::vector<std::uint8_t> stored;
        std::optional<ByteOrder> order;
    } cases[] = {
        {bytes({0x80, 0x37, 0x12, 0x40, 1, 2, 3, 4, 5}), ByteOrder::bigEndian},
        {bytes({0x37, 0x80, 0x40, 0x12, 2, 1, 4, 3, 5}), ByteOrder::pairSwapped},
        {bytes({0x40, 0x12, 0x37, 0x80, 4, 3, 2, 1, 5}), ByteOrder::wordSwapped},  // short tail stays
        {bytes({0x12, 0x40, 0x80, 0x37, 1, 2, 3, 4, 5}), std::nullopt},
        {bytes({0x80, 0x37, 0x12}), std::nullopt},
    };
    const auto bigEndian = bytes({0x80, 0x37, 0x12, 0x40, 1, 2, 3, 4, 5});
    for (auto& c : cases) {
        // ASSERT stops the test on a wrong detection, so toBigEndian is never run with an order
        // that does not match the bytes.
        ASSERT_EQ(detectByteOrder(c.stored), c.order);
        if (!c.order) continue;
        auto data = c.stored;
        toBigEndian(data, *c.order);
        EXPECT_EQ(data, bigEndian);
        // Applying the same conversion a second time must give back the stored bytes, so one
        // function serves both directions.
        toBigEndian(data, *c.order);  // each order is its own inverse
        EXPECT_EQ(data, c.stored);
    }
}

TEST(Conversions, HexNamesAndWords) {
    // Each byte becomes two lower-case digits, NUL included, and an empty input gives an empty
    // string.
    EXPECT_EQ(bytesToHex(str({0x00, 0x0A, 0xFF})), "000aff");
    EXPECT_EQ(bytesToHex(""), "");

    struct Case {
        std::uint32_t value;
        const char* text;
        bool warns;
    } cases[] = {
        {0, "00000000", false},         {0x1060, "00001060", false},   {0x35CF000, "035cf000", false},
        {0x0FFFFFFF, "0fffffff", false}, {0x10000000, "10000000", true}, {0x12345678, "12345678", true},
        {0xFFFFFFFF, "ffffffff", true},
    };
    // offsetToName always returns eight lower-case digits. For values from 0x10000000 up, it also
    // writes a warning to the stream while still returning the text, so 0x0FFFFFFF is silent and
    // 0x10000000 warns.
    for (const auto& c : cases) {
        std::ostringstream out;
        EXPECT_EQ(offsetToName(c.value, out), c.text);
        EXPECT_EQ(out.str().empty(), !c.warns) << c.text;
    }
    std::ostringstream out;
    offsetToName(0x10000000, out);
    EXPECT_EQ(out.str(), "Offset conversion error.  Your computer has failed something terribly simple.\n");

    // Messages show offsets of any width with at least eight digits.
    EXPECT_EQ(upperHex8(0xABCDEFu), "00ABCDEF");
    // The helpers pad to eight digits but never cut a wider value, so 0x123456789AB keeps all
    // eleven digits.
    EXPECT_EQ(lowerHex8(0x123456789ABull), "123456789ab");

    EXPECT_EQ(swapWord32(0x11223344u), 0x44332211u);
    // The four bytes are read with the first byte as the most significant.
    EXPECT_EQ(wordFromBytes(str({0x80, 0x37, 0x12, 0x40})), 0x80371240u);
}

}  // namespace
}  // namespace romdig
