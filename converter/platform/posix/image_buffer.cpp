#include "image_buffer.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace orderflip {

namespace {

constexpr std::size_t hugePage = std::size_t{2} << 20;

bool fitsInMemory(std::uint64_t size) {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return true;
    return size / static_cast<std::uint64_t>(pageSize) < static_cast<std::uint64_t>(pages);
}

}  // namespace

bool ImageBuffer::allocate(std::uint64_t size, PageHint hint) {
    release();
    // With overcommit a huge mapping could succeed and the read then exhaust the
    // machine, so an image larger than its memory is refused up front.
    if (!fitsInMemory(size) || size > SIZE_MAX - hugePage) return false;
    if (size == 0) return true;
    // Anonymous memory, aligned so that huge pages can back it when asked for.
    const std::size_t length = static_cast<std::size_t>(size) + hugePage;
    void* mapping = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return false;
    const auto start = reinterpret_cast<std::uintptr_t>(mapping);
    auto* aligned = reinterpret_cast<std::uint8_t*>((start + hugePage - 1) & ~std::uintptr_t(hugePage - 1));
    if (hint == PageHint::Huge) ::madvise(aligned, static_cast<std::size_t>(size), MADV_HUGEPAGE);  // may be refused
    mapping_ = mapping;
    mappingSize_ = length;
    data_ = aligned;
    size_ = static_cast<std::size_t>(size);
    return true;
}

bool ImageBuffer::fit(std::uint64_t size) {
    if (!data_ || size == 0 || size > mappingSize_ - hugePage) return allocate(size);
    size_ = static_cast<std::size_t>(size);
    return true;
}

void ImageBuffer::release() {
    if (mapping_) ::munmap(mapping_, mappingSize_);
    mapping_ = nullptr;
    mappingSize_ = 0;
    data_ = nullptr;
    size_ = 0;
}

}  // namespace orderflip
