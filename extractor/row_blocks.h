// A compressed row's bytes decoded the way the extraction decodes its exported file:
// the same stored bytes, the same block search, each block cut at its declared size,
// the blocks one after the other.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "discovery.h"
#include "image.h"

namespace romdig {

// The bytes the extraction exports for a compressed row, in big-endian order: the
// part of [stored start, stored end) that lies inside the image (nothing when that
// length has its top bit set). `image` is the big-endian view of an image stored in
// `storedOrder`; a row that does not begin on a whole pair or word of that order is
// turned back the way its exported file is, from the file's first byte.
Bytes rowStoredBytes(Bytes image, const FileTableRow& row, ByteOrder storedOrder, std::vector<std::uint8_t>& copy);

// How far decoding a row's blocks got.
struct BlockFill {
    std::uint32_t good = 0;  // decoded bytes, from whole blocks only, up to the first damaged block
    std::string damage;      // the first damaged block, if decoding stopped at one
    bool anyBlock = false;   // at least one block was found
    std::int64_t imageOffset = 0;  // of the stored bytes, for messages

    // Why a row of `length` bytes cannot be laid out from these blocks; empty when it can.
    std::string shortfall(std::uint32_t length) const;
};

// The room past `wanted` that decodeRowBlocks may fill with scratch bytes.
inline constexpr std::size_t rowDecodeSpill = 288;

// Decodes the blocks of `stored` one after the other into destination[0, wanted),
// each one where the extraction looks for it, until `wanted` bytes are there, a block
// is damaged or no block is left. `destination` holds wanted + rowDecodeSpill bytes;
// those past what was decoded hold scratch. A last block that declares more than the
// room left is decoded whole in `scratch` (so that damage past the row's end counts,
// as it does for the extraction) and its first bytes copied.
BlockFill decodeRowBlocks(Bytes stored, std::int64_t imageOffset, std::uint8_t* destination, std::uint32_t wanted,
                          std::vector<std::uint8_t>& scratch);

}  // namespace romdig
