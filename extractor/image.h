// The ROM image held in memory and the small conversions every phase uses.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace romdig {

// A byte container: any byte values, NUL included.
using ByteString = std::string;
using Bytes = std::span<const std::uint8_t>;

// The one helper that turns four bytes into a number: first byte most significant.
inline std::uint32_t readBigEndian32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

// Its inverse: `value` as four bytes, most significant first.
inline void writeBigEndian32(unsigned char* p, std::uint32_t value) {
    p[0] = static_cast<unsigned char>(value >> 24);
    p[1] = static_cast<unsigned char>(value >> 16);
    p[2] = static_cast<unsigned char>(value >> 8);
    p[3] = static_cast<unsigned char>(value);
}

inline Bytes asBytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// How an image stores its big-endian words: as they are, with the bytes of each
// pair exchanged (Doctor V64), or with each word's four bytes reversed (.n64).
enum class ByteOrder { bigEndian, pairSwapped, wordSwapped };

// The order an image is stored in, told by its first word; nothing when that word
// is none of 80 37 12 40, 37 80 40 12 and 40 12 37 80.
std::optional<ByteOrder> detectByteOrder(Bytes image);

// Rewrites `bytes` from `order` to big endian, in place. Each order is its own
// inverse, so the same call also turns big-endian bytes into `order`. Bytes of a
// last pair or word that is not whole stay where they are.
void toBigEndian(std::span<std::uint8_t> bytes, ByteOrder order);

// Exactly `length` bytes from `offset`; bytes beyond the end of `data` read as 0.
// Pair-swapped: the bytes of each pair of the result are exchanged, counting pairs
// from `offset`; an odd last byte stays. Word-swapped: the bytes as viewByteAt sees them.
ByteString readRomBytes(Bytes data, std::int64_t offset, std::int64_t length, ByteOrder order);

// Exchanges the bytes of each pair in place; an odd last byte stays where it is.
void swapPairs(std::span<std::uint8_t> bytes);

// The byte at `offset` of the big-endian view of an image stored in `order`: the
// stored byte offset^1 (pairs) or offset^3 (words), except in a last pair or word
// that is not whole, which reads as stored. 0 beyond the end.
std::uint8_t viewByteAt(Bytes data, std::uint64_t offset, ByteOrder order);

// The inverse of viewByteAt: writes `stored`, bytes as an image stored in `order`
// holds them from stored offset `offset` on, into `view`, that image's big-endian
// view. Bytes past the end of `view` are dropped.
void putStoredBytes(std::span<std::uint8_t> view, std::uint64_t offset, Bytes stored, ByteOrder order);

std::string bytesToHex(std::string_view bytes);

// Uppercase hex without leading zeros, as the orphan listing prints addresses.
std::string upperHex(std::uint32_t value);

// At least eight hex digits, lowercase or uppercase: offsets, words and CRCs as
// messages and file names show them.
std::string lowerHex8(std::uint64_t value);
std::string upperHex8(std::uint64_t value);

// Eight lowercase hex digits. Values of eight significant digits also print the
// historical conversion warning to `out`.
std::string offsetToName(std::uint32_t value, std::ostream& out);

std::uint32_t swapWord32(std::uint32_t value);

// `value` rounded up to a multiple of `step`.
constexpr std::uint64_t roundUp(std::uint64_t value, std::uint64_t step) { return (value + step - 1) / step * step; }

// `bytes` must hold at least 4 bytes.
std::uint32_t wordFromBytes(std::string_view bytes);

}  // namespace romdig
