// Where pack puts rows whose stored bytes changed: in their old place when they still
// fit, otherwise after everything else, growing the image when they run past its end.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "image.h"

namespace romdig {

// Bytes [start, end) of the image.
struct ByteRange {
    std::uint64_t start = 0, end = 0;
    bool overlaps(const ByteRange& other) const { return start < other.end && other.start < end; }
};

// A row whose stored bytes change.
struct RowResize {
    std::size_t row = 0;
    std::uint64_t length = 0;  // of its new stored bytes
    bool compressed = false;   // its stored end is rounded up to 16
};

struct PlacedRow {
    std::size_t row = 0;
    std::uint64_t start = 0;  // new stored start (word 3)
    std::uint64_t end = 0;    // new stored end (word 4): start + length, rounded up to 16 when compressed
    bool moved = false;
};

struct PackLayout {
    std::vector<PlacedRow> placed;  // one per resize, in the same order
    std::uint64_t size = 0;         // of the output image
};

// `rows`: every row's stored bytes as they stand in the image, by row index; nothing for
// a row with no bytes in it. `fixed`: what else must stay (header, name database, file
// table). A resized row stays at its start when its new bytes, rounded, end within its
// old place (its old end rounded up to 16) and overlap no other row and nothing fixed.
// Otherwise it moves to the first 16-aligned place after the end of all rows' data that
// overlaps nothing fixed, the movers one after another in the order given. When a row
// ends past `imageSize`, the size grows to the next multiple of 4 MiB.
PackLayout placeRows(std::span<const std::optional<ByteRange>> rows, std::span<const ByteRange> fixed,
                     std::span<const RowResize> resizes, std::uint64_t imageSize);

// How an image fills the space it does not use, told by its last bytes.
struct Padding {
    enum class Kind { constant, counting } kind = Kind::constant;
    std::uint8_t value = 0;  // the byte of a constant fill
};

// Counting when the last bytes (big endian) hold their own offset mod 256; a constant
// fill when they are all alike; zeros otherwise.
Padding detectPadding(Bytes bigEndianImage);

// Fills [from, end of `bytes`) as `padding` says, offsets counted from the image start.
void fillPadding(std::span<std::uint8_t> bytes, std::uint64_t from, Padding padding);

}  // namespace romdig
