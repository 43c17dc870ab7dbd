// Input files opened once for reading: ROM images and whole-file reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_id.h"

namespace romdig {

// A file opened for reading by its UTF-8 name; a folder is never opened.
class InputFile {
public:
    explicit InputFile(const std::string& path);
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    bool isOpen() const { return handle_ != -1; }
    // A file on disk, with a size; a pipe or a device is read as a stream.
    bool isRegular() const { return regular_; }
    std::uint64_t size() const { return size_; }
    FileId id() const { return id_; }

    // Up to `count` bytes at the current position: how many, 0 at the end, -1 on an error.
    std::int64_t read(std::uint8_t* into, std::size_t count);

private:
    std::intptr_t handle_ = -1;
    bool regular_ = false;
    std::uint64_t size_ = 0;
    FileId id_;
};

}  // namespace romdig
