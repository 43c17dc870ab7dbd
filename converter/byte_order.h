// The three byte orders of a cartridge image and what belongs to each of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orderflip {

// The first word of every image is 0x80371240 stored most significant byte first;
// the codes are the ones the window uses for these orders.
enum class ByteOrder : int {
    None = 0,
    BigEndian = 2130,
    LittleEndian = 2131,
    DoctorV64 = 2132,
};

// The order told by an image's first byte; an empty image (no byte) and any
// unknown byte give None.
ByteOrder orderFromFirstByte(std::optional<std::uint8_t> firstByte);

// The order of an image whose first four bytes are 80 37 12 40 in one of the
// three orders; None for any other four bytes. Stricter than the first byte
// alone, for runs over many files that must leave everything else alone.
ByteOrder orderFromFirstWord(const std::uint8_t* first4);

// What the order label shows, e.g. "Doctor V64 [ B A D C ]".
std::string_view orderText(ByteOrder order);

// The extension the final rename gives, with its dot; empty for None.
std::string_view orderExtension(ByteOrder order);

// Reverses the 4 bytes of every whole 4-byte group; a final partial group stays.
void reverseWords(std::uint8_t* data, std::size_t length);

// Exchanges the 2 bytes of every whole pair; an odd last byte stays.
void swapPairs(std::uint8_t* data, std::size_t length);

// Converts in place from `from` to `to` in one pass. The result equals bringing the
// bytes to big endian first (reverseWords or swapPairs), then to the target order.
// None on either side counts as big endian.
void convertImage(std::uint8_t* data, std::size_t length, ByteOrder from, ByteOrder to);

}  // namespace orderflip
