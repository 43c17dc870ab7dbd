// The file operations of the converter, on plain descriptors so that every
// failure comes back as a code the user can be told about.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace orderflip {

// Failures are errno values, or one of these.
constexpr int notRegularFile = -1;  // a directory, device or pipe where an image should be
constexpr int fileChanged = -2;     // the file is no longer the length it had when opened

// Italian wording of a failure code, lower case, for the middle of a sentence.
std::string errorText(int code);

// Owns one open descriptor.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(FileHandle&& other) noexcept : fd_(other.release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();

    int get() const { return fd_; }
    int release();
    // Closes now and reports what close() said; 0 when nothing was open.
    int close();

private:
    int fd_ = -1;
};

struct FirstByte {
    int error = 0;
    std::optional<std::uint8_t> value;  // empty for an empty file
};

// Reads the first byte of the file at `path`.
FirstByte readFirstByte(const std::string& path);

// Opens a regular file for reading and writing in place; `size` gets its length.
int openForUpdate(const std::string& path, FileHandle& file, std::uint64_t& size);

// The whole file, which must still be `length` bytes long, retrying short reads;
// fileChanged when it ends early or goes on past `length`.
int readWhole(int fd, std::uint8_t* data, std::size_t length);
// Exactly `length` bytes at `offset`, retrying short writes.
int writeExactly(int fd, const std::uint8_t* data, std::size_t length, std::uint64_t offset);

// Creates `path`, or empties it when it exists, and writes `length` bytes to it.
// When the writing fails, the incomplete file is removed.
int writeWholeFile(const std::string& path, const std::uint8_t* data, std::size_t length);

// Moves `from` to `to` without ever replacing an existing `to` (EEXIST then).
int renameNoReplace(const std::string& from, const std::string& to);

// The fallback for file systems that refuse the no-replace flag: a hard link under
// the new name, then removal of the old one; undone when the removal fails.
int linkThenUnlink(const std::string& from, const std::string& to);

}  // namespace orderflip
