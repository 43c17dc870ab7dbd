// The whole image held in memory for a swap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orderflip {

// Whether to ask the kernel for huge pages. Back to back they win; with a pause
// between swaps, as in real use, the plain pages are faster (orderflip_bench
// measures both), so they are the default.
enum class PageHint { Plain, Huge };

class ImageBuffer {
public:
    ImageBuffer() = default;
    ImageBuffer(ImageBuffer&& other) noexcept;
    ImageBuffer& operator=(ImageBuffer&& other) noexcept;
    ImageBuffer(const ImageBuffer&) = delete;
    ImageBuffer& operator=(const ImageBuffer&) = delete;
    ~ImageBuffer();

    // A buffer of exactly `size` usable bytes; false when the memory cannot be had,
    // including any image larger than the machine's memory.
    bool allocate(std::uint64_t size, PageHint hint = PageHint::Plain);
    // `size` usable bytes, keeping the memory already held when it is enough, so
    // that many images in a row cost no new memory each; the bytes are not cleared.
    bool fit(std::uint64_t size);
    void release();

    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    void* mapping_ = nullptr;
    std::size_t mappingSize_ = 0;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace orderflip
