#include "yaz0_blocks.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "yaz0.h"

namespace romdig {
namespace {

constexpr std::uint8_t magic[4] = {'Y', 'a', 'z', '0'};
constexpr std::int32_t headerSize = 16;  // magic, size, 8 bytes nobody reads

std::int32_t searchedLength(Bytes data) {
    return static_cast<std::int32_t>(std::min<std::size_t>(data.size(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::optional<Yaz0Block> findYaz0Block(Bytes data, std::int32_t from) {
    const std::int32_t length = searchedLength(data);
    std::int32_t position = std::max(from, 0);
    while (length - position > 3 && std::memcmp(data.data() + position, magic, 4) != 0) ++position;
    // A header cut off by the end of the data holds no block we could read.
    if (length - position < headerSize) return std::nullopt;
    return Yaz0Block{position, readBigEndian32(data.data() + position + 4), position + headerSize};
}

std::int32_t yaz0BlockCapacity(Bytes data, const Yaz0Block& block) {
    return yaz0OutputCapacity(static_cast<std::int32_t>(block.declared), searchedLength(data) - block.streamStart);
}

Yaz0BlockDecode decodeYaz0Block(Bytes data, const Yaz0Block& block, std::uint8_t* destination) {
    const auto declaredSize = static_cast<std::int32_t>(block.declared);
    const Yaz0Result r = decodeYaz0(data.data() + block.streamStart, searchedLength(data) - block.streamStart,
                                    destination, yaz0BlockCapacity(data, block), declaredSize);
    // A last run may overshoot the declared size; the block holds the declared bytes only.
    const auto kept = static_cast<std::uint32_t>(std::min(r.bytesWritten, std::max(declaredSize, 0)));
    return {kept, kept < block.declared, block.streamStart + r.bytesRead};
}

}  // namespace romdig
