// Boot code of a wanted CRC-32, so that images can carry a given boot-code kind
// without any real boot code.
#pragma once

#include <cstdint>
#include <span>

namespace romgen {

// Sets the last four bytes of `data` (at least 4 bytes) so that its CRC-32 is `wanted`.
void forgeCrc32(std::span<std::uint8_t> data, std::uint32_t wanted);

}  // namespace romgen
