// What an image buffer does the same on every system: handing its memory over
// and giving it back. Getting and freeing the memory is in the platform folders.
#include "image_buffer.h"

#include <utility>

namespace orderflip {

ImageBuffer::ImageBuffer(ImageBuffer&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)),
      mappingSize_(std::exchange(other.mappingSize_, 0)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

ImageBuffer& ImageBuffer::operator=(ImageBuffer&& other) noexcept {
    if (this != &other) {
        release();
        mapping_ = std::exchange(other.mapping_, nullptr);
        mappingSize_ = std::exchange(other.mappingSize_, 0);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

ImageBuffer::~ImageBuffer() {
    release();
}

}  // namespace orderflip
