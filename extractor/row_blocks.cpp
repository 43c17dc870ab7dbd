/*
 * Rebuilds a compressed row's exported bytes and decodes its Yaz0 blocks the way the extraction
 * would. rowStoredBytes gives the stored span, decodeRowBlocks fills the caller's buffer from it
 * block by block, and BlockFill::shortfall turns a short result into a reason.
 */
#include "row_blocks.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "yaz0_blocks.h"

namespace romdig {
namespace {

// Big endian has no swap unit, so every offset counts as aligned and rowStoredBytes returns a
// plain subspan.
std::size_t unitOf(ByteOrder order) {
    switch (order) {
    case ByteOrder::pairSwapped: return 2;
    case ByteOrder::wordSwapped: return 4;
    case ByteOrder::bigEndian: break;
    }
    return 1;
}

}  // namespace

Bytes rowStoredBytes(Bytes image, const FileTableRow& row, ByteOrder storedOrder, std::vector<std::uint8_t>& copy) {
    const std::size_t from = row.storedStart;
    if (from >= image.size()) return {};
    // A length with its top bit set counts as negative: nothing is stored.
    const auto length = static_cast<std::int32_t>(row.storedEnd - row.storedStart);
    // Example: with a 100-byte image, stored start 90 and stored end 120, the length of 30 is
    // clamped to the 10 bytes left, so to is 100.
    const std::size_t to = from + std::min<std::size_t>(static_cast<std::size_t>(std::max(length, 0)), image.size() - from);
    const std::size_t unit = unitOf(storedOrder);
    if (from % unit == 0 && (to % unit == 0 || to == image.size())) return image.subspan(from, to - from);

    // The exported file holds the bytes as stored and is turned big endian from its own
    // first byte. Whole units of the image around the row give the stored bytes back.
    const std::size_t unitFrom = from / unit * unit;
    // Clamped because the image's last unit can be partial. Example: a pairSwapped row [3, 7)
    // reads [2, 8), is turned back to stored order, is cut to its own [1, 5), then is swapped in
    // pairs from its first byte.
    const std::size_t unitTo = std::min((to + unit - 1) / unit * unit, image.size());
    std::vector<std::uint8_t> stored(image.begin() + static_cast<std::ptrdiff_t>(unitFrom),
                                     image.begin() + static_cast<std::ptrdiff_t>(unitTo));
    toBigEndian(stored, storedOrder);
    copy.assign(stored.begin() + static_cast<std::ptrdiff_t>(from - unitFrom),
                stored.begin() + static_cast<std::ptrdiff_t>(to - unitFrom));
    toBigEndian(copy, storedOrder);
    // The span points into `copy`, so it holds only while the caller leaves `copy` unchanged.
    return copy;
}

std::string BlockFill::shortfall(std::uint32_t length) const {
    // Checked in this order: enough bytes, then a recorded damage, then no block at all, then a
    // plain count.
    if (length <= good) return {};
    if (!damage.empty()) return damage;
    if (!anyBlock) return "no Yaz0 block at " + lowerHex8(imageOffset);
    return "its Yaz0 blocks at " + lowerHex8(imageOffset) + " give " + std::to_string(good) + " of " +
           std::to_string(length) + " bytes";
}

BlockFill decodeRowBlocks(Bytes stored, std::int64_t imageOffset, std::uint8_t* destination, std::uint32_t wanted,
                          std::vector<std::uint8_t>& scratch) {
    BlockFill fill;
    fill.imageOffset = imageOffset;
    std::int32_t position = 0;
    while (fill.good < wanted) {
        const auto block = findYaz0Block(stored, position);
        if (!block) break;
        fill.anyBlock = true;
        const std::uint32_t room = wanted - fill.good;
        const auto capacity = static_cast<std::size_t>(yaz0BlockCapacity(stored, *block));
        Yaz0BlockDecode decoded;
        // A block that fits decodes in place: its overshoot stays within the spill.
        if (static_cast<std::int32_t>(block->declared) >= 0 && block->declared <= room) {
            decoded = decodeYaz0Block(stored, *block, destination + fill.good);
        } else {
            try {
                if (scratch.size() < capacity) scratch.resize(capacity);
            } catch (const std::bad_alloc&) {
                fill.damage = "there is no memory to decode the Yaz0 block at " + lowerHex8(imageOffset + block->magicOffset);
                return fill;
            }
            decoded = decodeYaz0Block(stored, *block, scratch.data());
            if (decoded.kept > 0) std::memcpy(destination + fill.good, scratch.data(), std::min(decoded.kept, room));
        }
        if (decoded.damaged) {
            fill.damage = "damaged Yaz0 block at " + lowerHex8(imageOffset + block->magicOffset) + ": " +
                          std::to_string(decoded.kept) + " of " + std::to_string(block->declared) + " bytes decoded";
            // `good` is not raised for a damaged block, so it counts whole blocks only.
            return fill;
        }
        // Example: with wanted 100, a block declaring 60 decodes in place, giving good 60. The
        // next block declares 80 with room 40, so it decodes in scratch, 40 bytes are copied, good
        // reaches 100 and the loop ends.
        fill.good += std::min(decoded.kept, room);
        position = decoded.next;
    }
    return fill;
}

}  // namespace romdig
