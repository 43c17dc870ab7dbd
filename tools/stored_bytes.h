// The bytes a compressed resource occupies in a sample image.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sample_rom.h"

namespace romgen {

// Filler between the blocks of a resource stored in several blocks: not zero, not a name
// character and not part of "Yaz0".
inline constexpr std::uint8_t fillerByte = 0xFF;

// `blocks` Yaz0 blocks (blocks >= 1), one per consecutive part of `data`, with a few filler
// bytes between them. Never exactly as long as `data`, so a reader that tells compressed
// rows by their differing lengths always sees a compressed row.
std::vector<std::uint8_t> compressedBytes(std::span<const std::uint8_t> data, int blocks);

// compressedBytes of every compressed resource (empty for plain ones), on a few threads;
// with `singleBlocks`, each one's Yaz0 block alone, as it is, whatever its `blocks`.
std::vector<std::vector<std::uint8_t>> compressAll(const std::vector<Resource>& resources, bool singleBlocks = false);

}  // namespace romgen
