// Handing a file mapping over is the same on every system; mapping and unmapping
// are in the POSIX and Windows sources.
#include "platform/input_file.h"

#include <utility>

namespace romdig {

FileMapping::FileMapping(FileMapping&& other) noexcept { *this = std::move(other); }

FileMapping& FileMapping::operator=(FileMapping&& other) noexcept {
    if (this != &other) {
        release();
        base_ = std::exchange(other.base_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

FileMapping::~FileMapping() { release(); }

}  // namespace romdig
