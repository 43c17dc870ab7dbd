#include "byte_order.h"

#include "clones.h"

#include <cstring>
#include <utility>

namespace orderflip {

ByteOrder orderFromFirstByte(std::optional<std::uint8_t> firstByte) {
    if (!firstByte) return ByteOrder::None;
    switch (*firstByte) {
    case 0x80: return ByteOrder::BigEndian;
    case 0x40: return ByteOrder::LittleEndian;
    case 0x37: return ByteOrder::DoctorV64;
    default: return ByteOrder::None;
    }
}

ByteOrder orderFromFirstWord(const std::uint8_t* first4) {
    static constexpr struct {
        std::uint8_t bytes[4];
        ByteOrder order;
    } words[] = {
        {{0x80, 0x37, 0x12, 0x40}, ByteOrder::BigEndian},
        {{0x40, 0x12, 0x37, 0x80}, ByteOrder::LittleEndian},
        {{0x37, 0x80, 0x40, 0x12}, ByteOrder::DoctorV64},
    };
    for (const auto& word : words) {
        if (std::memcmp(first4, word.bytes, 4) == 0) return word.order;
    }
    return ByteOrder::None;
}

std::string_view orderText(ByteOrder order) {
    switch (order) {
    case ByteOrder::BigEndian: return "Big Endian [ A B C D ]";
    case ByteOrder::LittleEndian: return "Little Endian [ D C B A ]";
    case ByteOrder::DoctorV64: return "Doctor V64 [ B A D C ]";
    case ByteOrder::None: break;
    }
    return " Formato sconosciuto ";
}

std::string_view orderExtension(ByteOrder order) {
    switch (order) {
    case ByteOrder::BigEndian: return ".rom";
    case ByteOrder::LittleEndian: return ".bin";
    case ByteOrder::DoctorV64: return ".v64";
    case ByteOrder::None: break;
    }
    return {};
}

namespace {

// Each stored 4-byte group goes through `op` as a host word. The operations below
// move bytes between positions only, so the host's own byte order does not matter.
// memcpy keeps the loads legal at any alignment and lets the loop vectorise.
template <class Op>
void transformWords(std::uint8_t* data, std::size_t words, Op op) {
    for (std::size_t i = 0; i < words; ++i) {
        std::uint32_t word;
        std::memcpy(&word, data + 4 * i, 4);
        word = op(word);
        std::memcpy(data + 4 * i, &word, 4);
    }
}

// A B C D -> B A D C
std::uint32_t pairsSwapped(std::uint32_t w) {
    return ((w >> 8) & 0x00FF00FFu) | ((w << 8) & 0xFF00FF00u);
}

// A B C D -> C D A B: reversing and then swapping pairs, in one step.
std::uint32_t halvesSwapped(std::uint32_t w) {
    return (w >> 16) | (w << 16);
}

// A B C D -> D C B A. GCC turns this into bswap, which it vectorises only with a
// byte shuffle instruction: hence the AVX2 clones below.
std::uint32_t reversed(std::uint32_t w) {
    return halvesSwapped(pairsSwapped(w));
}

// The pair at the start of a 2- or 3-byte tail; the words before it are done apart.
void swapTailPair(std::uint8_t* data, std::size_t length) {
    const std::size_t tail = length & ~std::size_t(3);
    if (length - tail >= 2) std::swap(data[tail], data[tail + 1]);
}

}  // namespace

// Each public entry has an AVX2 clone where the platform can pick one at load time.
ORDERFLIP_CLONES void reverseWords(std::uint8_t* data, std::size_t length) {
    transformWords(data, length / 4, reversed);
}

ORDERFLIP_CLONES void swapPairs(std::uint8_t* data, std::size_t length) {
    transformWords(data, length / 4, pairsSwapped);
    swapTailPair(data, length);
}

ORDERFLIP_CLONES void convertImage(std::uint8_t* data, std::size_t length, ByteOrder from, ByteOrder to) {
    if (from == ByteOrder::None) from = ByteOrder::BigEndian;
    if (to == ByteOrder::None) to = ByteOrder::BigEndian;
    if (from == to) return;
    if (from == ByteOrder::BigEndian || to == ByteOrder::BigEndian) {
        // One of the two steps is empty.
        const ByteOrder other = from == ByteOrder::BigEndian ? to : from;
        if (other == ByteOrder::LittleEndian) reverseWords(data, length);
        else swapPairs(data, length);
        return;
    }
    // Little endian <-> Doctor V64: both steps run on whole words, only the pair
    // step reaches into a partial last group.
    transformWords(data, length / 4, halvesSwapped);
    swapTailPair(data, length);
}

}  // namespace orderflip
