// Hints to the system about how large buffers are used.
#pragma once

#include <cstdint>
#include <span>

namespace romdig::platform {

// Asks for large pages behind the untouched `bytes`, so that filling them takes a
// fault per 2 MB rather than per 4 KB. Only a hint: ignored where not offered.
void adviseLargePages(std::span<std::uint8_t> bytes);

}  // namespace romdig::platform
