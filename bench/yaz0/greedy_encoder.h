// The greedy encoder that the exact one is timed against.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace yaz0bench {

// An item stream (no header) that decodes to `input`, chosen greedily.
std::vector<std::uint8_t> encodeGreedy(std::span<const std::uint8_t> input);

}  // namespace yaz0bench
