// Yaz0 item-stream decoding.
#pragma once

#include <cstdint>

namespace romdig {

struct Yaz0Result {
    std::int32_t bytesRead = 0;     // source bytes consumed, code bytes included
    std::int32_t bytesWritten = 0;  // output bytes produced
};

// Decodes the item stream at `source` (the bytes after a block's 16-byte header)
// into `destination`, which holds `destinationLength` bytes. Stops when the output
// reaches `decompressedSize` at the top of a step, or at any bound: the end of the
// source, a back-reference before the start of the output, or the end of the
// destination. Returns what was consumed and produced up to that point.
Yaz0Result decodeYaz0(const std::uint8_t* source, std::int32_t sourceLength, std::uint8_t* destination,
                      std::int32_t destinationLength, std::int32_t decompressedSize);

}  // namespace romdig
