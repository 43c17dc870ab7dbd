#include "crc_forge.h"

#include <array>
#include <zlib.h>

namespace romgen {
namespace {

constexpr std::uint32_t polynomial = 0xEDB88320;  // CRC-32, reflected

constexpr std::array<std::uint32_t, 256> makeTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = c & 1 ? (c >> 1) ^ polynomial : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> table = makeTable();

}  // namespace

// Each step maps register r and byte b to (r >> 8) ^ table[(r ^ b) & 0xFF]. After four
// steps nothing of the starting register is left but what the four table entries
// add, and the top bytes of the entries are all different: so the wanted register
// names the four entries, top byte first, and each byte is chosen to pick its entry.
void forgeCrc32(std::span<std::uint8_t> data, std::uint32_t wanted) {
    const std::size_t head = data.size() - 4;
    std::uint32_t reg = ~static_cast<std::uint32_t>(::crc32(0L, data.data(), static_cast<uInt>(head)));

    std::array<std::uint8_t, 4> entries{};
    std::uint32_t target = ~wanted;
    for (int k = 3; k >= 0; --k) {
        std::uint8_t index = 0;
        while (table[index] >> 24 != target >> 24) ++index;
        entries[static_cast<std::size_t>(k)] = index;
        target = (target ^ table[index]) << 8;
    }
    for (std::size_t k = 0; k < 4; ++k) {
        data[head + k] = static_cast<std::uint8_t>((reg ^ entries[k]) & 0xFF);
        reg = (reg >> 8) ^ table[entries[k]];
    }
}

}  // namespace romgen
