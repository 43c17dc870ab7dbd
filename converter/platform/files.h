// The file operations of the converter, on the system's own file handles so that
// every failure comes back as a code the user can be told about. One header, a
// POSIX and a Windows implementation; paths are UTF-8 on both.
#pragma once

#include "native.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orderflip {

using platform::NativeFile;

// Failures are errno values (Windows errors are turned into the nearest one), or
// one of these.
constexpr int notRegularFile = -1;  // a directory, device or pipe where an image should be
constexpr int fileChanged = -2;     // the file is no longer the length it had when opened
constexpr int fileReplaced = -3;    // another file, or other contents, now stand at the path
using platform::quotaExceeded;

// Permission bits as POSIX gives them; Windows has none and ignores them.
using FileMode = std::uint32_t;

// Whether `c` ends a folder name in a path: '/' everywhere, also '\\' and the
// drive's ':' on Windows.
bool isPathSeparator(char c);

// Owns one open file.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(NativeFile fd) : fd_(fd) {}
    FileHandle(FileHandle&& other) noexcept : fd_(other.release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();

    NativeFile get() const { return fd_; }
    bool isOpen() const { return fd_ != platform::noFile; }
    NativeFile release();
    // Closes now and reports what close() said; 0 when nothing was open.
    int close();

private:
    NativeFile fd_ = platform::noFile;
};

// Told how many bytes are done so far; may be called from a worker thread.
using ByteProgress = std::function<void(std::uint64_t done)>;

// What tells one file and one version of it from another.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    long modifiedNanoseconds = 0;
    FileMode mode = 0;  // type and permission bits (POSIX)
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    bool regular = false;  // a plain file, not a folder or device
};

// The identity of the open file `fd`.
int identify(NativeFile fd, FileIdentity& identity);
// The identity of the file `path` names, through symbolic links.
int identifyPath(const std::string& path, FileIdentity& identity);
// Same file, same length, not modified since `earlier` was taken.
bool unchangedSince(const FileIdentity& earlier, const FileIdentity& now);
// 0 while `path` still names the file `expected` describes, unchanged;
// fileReplaced when it does not, or why the file could not be looked at.
int checkUnchanged(const std::string& path, const FileIdentity& expected);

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
int readWhole(NativeFile fd, std::uint8_t* data, std::size_t length, const ByteProgress& progress = {});
// Up to `length` bytes from the start of the file, fewer only at its end; `got`
// says how many.
int readStart(NativeFile fd, std::uint8_t* data, std::size_t length, std::size_t& got);
// Exactly `length` bytes at `offset`, retrying short writes. `written` gets how
// many bytes reached the file, also when the writing failed part way.
int writeExactly(NativeFile fd, const std::uint8_t* data, std::size_t length, std::uint64_t offset,
                 const ByteProgress& progress = {}, std::size_t* written = nullptr);

// Opens the file at `path` for writing over its bytes, whatever kind of file it is.
int openForOverwrite(const std::string& path, FileHandle& file);
// Makes what was written to `fd` reach the disk.
int flushToDisk(NativeFile fd);
// Writes `data` at the start of the file, flushes it and closes it; the file is
// closed also after a failure.
int writeAndClose(FileHandle& file, const std::uint8_t* data, std::size_t length, const ByteProgress& progress = {});

// The file at `path` opened for reading and kept open while a new version replaces
// it, so that closing it later, not the replacement, frees the old blocks. Empty
// where an open file cannot be replaced (Windows).
FileHandle holdWhileReplaced(const std::string& path);

// Whether `path` itself is a symbolic link (on Windows, any reparse point).
bool isSymbolicLink(const std::string& path);

// Moves `from` to `to` without ever replacing an existing `to` (EEXIST then).
int renameNoReplace(const std::string& from, const std::string& to);

// The fallback for file systems that refuse the no-replace flag: a hard link under
// the new name, then removal of the old one; undone when the removal fails.
int linkThenUnlink(const std::string& from, const std::string& to);

}  // namespace orderflip
