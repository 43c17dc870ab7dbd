/*
 * Converts between an image's stored byte order and its big-endian view, and formats numbers as
 * hex text. viewByteAt and putStoredBytes map a view offset to a stored one by XOR with 1 (pairs)
 * or 3 (words), leaving an incomplete last pair or word unmapped. readRomBytes uses viewByteAt for
 * word order but, for pair order, swaps the pairs of its own result. toBigEndian swaps whole
 * buffers in place, and detectByteOrder reads the first word big endian.
 */
#include "image.h"

#include <algorithm>
#include <ostream>

namespace romdig {

ByteString readRomBytes(Bytes data, std::int64_t offset, std::int64_t length, ByteOrder order) {
    if (length <= 0) return {};
    // Zero-filled first, so any byte not copied below reads as 0.
    ByteString result(static_cast<std::size_t>(length), '\0');
    if (order == ByteOrder::wordSwapped) {
        for (std::int64_t i = 0; i < length; ++i) {
            const std::int64_t at = offset + i;
            // Negative offsets are skipped and stay 0; viewByteAt returns 0 past the end.
            if (at >= 0) result[std::size_t(i)] = char(viewByteAt(data, std::uint64_t(at), order));
        }
        return result;
    }
    const std::int64_t size = static_cast<std::int64_t>(data.size());
    // Only the part that overlaps data is copied: offset -2, length 4 and size 10 copy data[0..2)
    // into result[2..4).
    if (offset < size && offset + length > 0) {
        const std::int64_t from = std::max<std::int64_t>(offset, 0);
        const std::int64_t to = std::min(offset + length, size);
        std::copy(data.begin() + from, data.begin() + to, result.begin() + (from - offset));
    }
    if (order == ByteOrder::pairSwapped) swapPairs({reinterpret_cast<std::uint8_t*>(result.data()), result.size()});
    return result;
}

void swapPairs(std::span<std::uint8_t> bytes) {
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
}

std::optional<ByteOrder> detectByteOrder(Bytes image) {
    if (image.size() < 4) return std::nullopt;
    switch (readBigEndian32(image.data())) {
    case 0x80371240u:
        return ByteOrder::bigEndian;
    case 0x37804012u:
        return ByteOrder::pairSwapped;
    case 0x40123780u:
        return ByteOrder::wordSwapped;
    default:
        return std::nullopt;
    }
}

void toBigEndian(std::span<std::uint8_t> bytes, ByteOrder order) {
    switch (order) {
    case ByteOrder::bigEndian:
        return;
    case ByteOrder::pairSwapped:
        swapPairs(bytes);
        return;
    case ByteOrder::wordSwapped:
        for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
            std::swap(bytes[i], bytes[i + 3]);
            std::swap(bytes[i + 1], bytes[i + 2]);
        }
        return;
    }
}

std::uint8_t viewByteAt(Bytes data, std::uint64_t offset, ByteOrder order) {
    if (offset >= data.size()) return 0;
    const std::uint64_t flip = order == ByteOrder::pairSwapped ? 1u : order == ByteOrder::wordSwapped ? 3u : 0u;
    // The partner lies in the same pair or word; its last byte tells whether that is whole.
    return (offset | flip) < data.size() ? data[offset ^ flip] : data[offset];
}

void putStoredBytes(std::span<std::uint8_t> view, std::uint64_t offset, Bytes stored, ByteOrder order) {
    if (offset >= view.size()) return;
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(stored.size(), view.size() - offset));
    if (order == ByteOrder::bigEndian) {
        std::copy_n(stored.begin(), count, view.begin() + static_cast<std::ptrdiff_t>(offset));
        return;
    }
    const std::uint64_t flip = order == ByteOrder::pairSwapped ? 1u : 3u;
    for (std::size_t j = 0; j < count; ++j) {
        const std::uint64_t at = offset + j;
        // Word order into a view of size 6: at = 4 gives 4|3 = 7, not below 6, so the byte lands
        // at 4 itself.
        view[(at | flip) < view.size() ? at ^ flip : at] = stored[j];
    }
}

std::string bytesToHex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        text.push_back(digits[c >> 4]);
        text.push_back(digits[c & 15]);
    }
    return text;
}

std::string upperHex(std::uint32_t value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    do {
        // Digits are prepended from the least significant; the do-while makes 0 print as "0".
        text.insert(text.begin(), digits[value & 15]);
        value >>= 4;
    } while (value != 0);
    return text;
}

std::string offsetToName(std::uint32_t value, std::ostream& out) {
    if (value >= 0x10000000u)
        out << "Offset conversion error.  Your computer has failed something terribly simple.\n";
    // The warning does not stop the conversion; the name is still returned.
    return lowerHex8(value);
}

namespace {

std::string hex8(std::uint64_t value, const char* digits) {
    std::string text;
    // Digits collect least significant first until at least eight, then reverse: 0x1A gives
    // "0000001a".
    for (; value != 0 || text.size() < 8; value >>= 4) text.push_back(digits[value & 15]);
    return {text.rbegin(), text.rend()};
}

}  // namespace

std::string lowerHex8(std::uint64_t value) { return hex8(value, "0123456789abcdef"); }
std::string upperHex8(std::uint64_t value) { return hex8(value, "0123456789ABCDEF"); }

std::uint32_t swapWord32(std::uint32_t value) {
    // Reverses the four bytes: 0x11223344 becomes 0x44332211.
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

std::uint32_t wordFromBytes(std::string_view bytes) {
    return readBigEndian32(reinterpret_cast<const unsigned char*>(bytes.data()));
}

}  // namespace romdig
