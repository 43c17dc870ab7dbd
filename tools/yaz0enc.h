// Yaz0 encoder for sample images, tests and benchmarks.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace yaz0enc {

// The item stream alone (what follows a block's 16-byte header).
std::vector<std::uint8_t> encodeStream(std::span<const std::uint8_t> input);

// A whole block: "Yaz0", the size big-endian, 8 zero bytes, then the item stream.
std::vector<std::uint8_t> encodeBlock(std::span<const std::uint8_t> input);

}  // namespace yaz0enc
