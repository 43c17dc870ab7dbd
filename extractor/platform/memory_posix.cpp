#include "platform/memory.h"

#include <sys/mman.h>

namespace romdig::platform {

void adviseLargePages(std::span<std::uint8_t> bytes) {
#ifdef MADV_HUGEPAGE
    // Only whole large pages can be backed by one: start at the first boundary inside.
    constexpr std::uintptr_t largePage = std::uintptr_t{2} << 20;
    const auto from = reinterpret_cast<std::uintptr_t>(bytes.data());
    const std::uintptr_t to = from + bytes.size();
    const std::uintptr_t alignedFrom = (from + largePage - 1) & ~(largePage - 1);
    if (alignedFrom + largePage <= to)
        ::madvise(reinterpret_cast<void*>(alignedFrom), to - alignedFrom, MADV_HUGEPAGE);  // may be refused
#else
    (void)bytes;
#endif
}

}  // namespace romdig::platform
