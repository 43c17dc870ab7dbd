// The file operations of the converter, on plain descriptors so that every
// failure comes back as a code the user can be told about.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

namespace orderflip {

// Failures are errno values, or one of these.
constexpr int notRegularFile = -1;  // a directory, device or pipe where an image should be
constexpr int fileChanged = -2;     // the file is no longer the length it had when opened
constexpr int fileReplaced = -3;    // another file, or other contents, now stand at the path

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

// Told how many bytes are done so far; may be called from a worker thread.
using ByteProgress = std::function<void(std::uint64_t done)>;

// What tells one file and one version of it from another.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    long modifiedNanoseconds = 0;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
};

// The identity of the open file `fd`.
int identify(int fd, FileIdentity& identity);
// The identity of the file `path` names, through symbolic links.
int identifyPath(const std::string& path, FileIdentity& identity);
// Same file, same length, not modified since `earlier` was taken.
bool unchangedSince(const FileIdentity& earlier, const FileIdentity& now);

struct FirstByte {
    int error = 0;
    std::optional<std::uint8_t> value;  // empty for an empty file
};

// Reads the first byte of the file at `path`.
FirstByte readFirstByte(const std::string& path);

// Opens a regular file for reading and writing in place; `size` gets its length.
int openForUpdate(const std::string& path, FileHandle& file, std::uint64_t& size);
// The same for reading only, for an image that is copied and never written.
int openForReading(const std::string& path, FileHandle& file, std::uint64_t& size);

// The whole file, which must still be `length` bytes long, retrying short reads;
// fileChanged when it ends early or goes on past `length`.
int readWhole(int fd, std::uint8_t* data, std::size_t length, const ByteProgress& progress = {});
// Exactly `length` bytes at `offset`, retrying short writes. `written` gets how
// many bytes reached the file, also when the writing failed part way.
int writeExactly(int fd, const std::uint8_t* data, std::size_t length, std::uint64_t offset,
                 const ByteProgress& progress = {}, std::size_t* written = nullptr);

// Moves `from` to `to` without ever replacing an existing `to` (EEXIST then).
int renameNoReplace(const std::string& from, const std::string& to);

// The fallback for file systems that refuse the no-replace flag: a hard link under
// the new name, then removal of the old one; undone when the removal fails.
int linkThenUnlink(const std::string& from, const std::string& to);

}  // namespace orderflip
