#include "image_buffer.h"

#include <cstdint>
#include <windows.h>

namespace orderflip {

namespace {

// Committed memory is charged at once, so a huge request fails cleanly; an image
// larger than the machine's memory is refused all the same rather than paged out.
bool fitsInMemory(std::uint64_t size) {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!::GlobalMemoryStatusEx(&status)) return true;
    return size < status.ullTotalPhys;
}

}  // namespace

bool ImageBuffer::allocate(std::uint64_t size, PageHint) {
    release();
    // Large pages need a privilege that ordinary users lack, so the hint is ignored.
    if (!fitsInMemory(size) || size > SIZE_MAX) return false;
    if (size == 0) return true;
    const auto length = static_cast<std::size_t>(size);
    void* memory = ::VirtualAlloc(nullptr, length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!memory) return false;
    mapping_ = memory;
    mappingSize_ = length;
    data_ = static_cast<std::uint8_t*>(memory);
    size_ = length;
    return true;
}

bool ImageBuffer::fit(std::uint64_t size) {
    if (!data_ || size == 0 || size > mappingSize_) return allocate(size);
    size_ = static_cast<std::size_t>(size);
    return true;
}

void ImageBuffer::release() {
    if (mapping_) ::VirtualFree(mapping_, 0, MEM_RELEASE);
    mapping_ = nullptr;
    mappingSize_ = 0;
    data_ = nullptr;
    size_ = 0;
}

}  // namespace orderflip
