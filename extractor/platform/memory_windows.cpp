#include "platform/memory.h"

namespace romdig::platform {

// Large pages on Windows need a privilege ordinary users lack: no hint to give.
void adviseLargePages(std::span<std::uint8_t>) {}

}  // namespace romdig::platform
