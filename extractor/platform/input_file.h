// Input files opened once for reading: ROM images and whole-file reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/file_id.h"

namespace romdig {

// A read-only view of a whole file in memory; unmapped when destroyed.
class FileMapping {
public:
    FileMapping() = default;
    FileMapping(FileMapping&& other) noexcept;
    FileMapping& operator=(FileMapping&& other) noexcept;
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;
    ~FileMapping();

    bool isMapped() const { return base_ != nullptr; }
    std::span<const std::uint8_t> bytes() const { return {static_cast<const std::uint8_t*>(base_), size_}; }

private:
    friend class InputFile;
    void release();

    void* base_ = nullptr;
    std::size_t size_ = 0;
};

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
    // The whole regular file mapped; unmapped on failure, when the caller reads instead.
    FileMapping map();

private:
    std::intptr_t handle_ = -1;
    bool regular_ = false;
    std::uint64_t size_ = 0;
    FileId id_;
};

}  // namespace romdig
