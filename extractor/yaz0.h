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
//
// Items are all-or-nothing: an item that would cross a bound is neither consumed
// nor applied, so bytesRead always ends right after the last item used (a code
// byte counts once one of its items has been used). A back-reference run is never
// cut short by `decompressedSize`, so a well-formed stream may produce up to 272
// bytes more than declared. A size of 0 or below decodes nothing. Bytes of the
// destination past bytesWritten may be overwritten with scratch values.
Yaz0Result decodeYaz0(const std::uint8_t* source, std::int32_t sourceLength, std::uint8_t* destination,
                      std::int32_t destinationLength, std::int32_t decompressedSize);

// The output area a block needs: `decompressedSize` plus the 272 bytes a final run
// may overshoot, but never more than `sourceLength` stream bytes can expand to
// (each code byte and its eight items of at most 3 bytes give at most 8 x 273
// bytes), so a corrupt size field cannot drive the allocation. 0 for sizes <= 0.
std::int32_t yaz0OutputCapacity(std::int32_t decompressedSize, std::int64_t sourceLength);

}  // namespace romdig
