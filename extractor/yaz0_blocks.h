// The Yaz0 blocks of a compressed file, found and cut the way the extraction writes
// them: decompress builds each row from the same blocks, so the two always agree on
// the bytes and on what is damaged.
#pragma once

#include <cstdint>
#include <optional>

#include "image.h"

namespace romdig {

struct Yaz0Block {
    std::int32_t magicOffset = 0;  // of "Yaz0" in the data
    std::uint32_t declared = 0;    // the header's size field
    std::int32_t streamStart = 0;  // the item stream, 16 bytes after the magic
};

// The first block at or after `from`: the first "Yaz0" there, unless its 16-byte
// header is cut off by the end of `data`, which ends the search. Data past 2 GiB is
// never searched.
std::optional<Yaz0Block> findYaz0Block(Bytes data, std::int32_t from);

// The output area decodeYaz0Block needs for `block`: its declared size and a last
// run's overshoot, but never more than the rest of `data` can expand to.
std::int32_t yaz0BlockCapacity(Bytes data, const Yaz0Block& block);

struct Yaz0BlockDecode {
    std::uint32_t kept = 0;  // the block's decoded bytes: what was decoded, cut at the declared size
    bool damaged = false;    // fewer than declared
    std::int32_t next = 0;   // where the search for the next block resumes: right after the stream
};

// Decodes `block` into `destination`, which holds yaz0BlockCapacity(data, block)
// bytes; bytes past `kept` may hold scratch.
Yaz0BlockDecode decodeYaz0Block(Bytes data, const Yaz0Block& block, std::uint8_t* destination);

}  // namespace romdig
