// Makes writes fail for real: a file-size limit makes the kernel refuse bytes past
// it with EFBIG, even for root and even when overwriting existing bytes. Does
// nothing where canLimitFileSize() is false.
#pragma once

#include <cstdint>

namespace orderflip::testing {

class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    std::uint64_t previousSoft_ = 0;
    void (*previousHandler_)(int) = nullptr;
};

}  // namespace orderflip::testing
