// Yaz0 encoder: the way back to the blocks that the decoder reads.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace romdig {

// The same bytes as the cartridges' own encoder makes. Both throw std::length_error
// for input of 4 GiB or more, which a block's size field cannot hold.

// The item stream alone (what follows a block's 16-byte header).
std::vector<std::uint8_t> encodeYaz0Stream(std::span<const std::uint8_t> input);

// A whole block: "Yaz0", the size big-endian, 8 zero bytes, then the item stream.
std::vector<std::uint8_t> encodeYaz0Block(std::span<const std::uint8_t> input);

}  // namespace romdig
