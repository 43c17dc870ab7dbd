// Files named by a path of the user's: what the subcommands check and write. Paths are
// UTF-8; failures leave their reason in errno.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "platform/file_id.h"

namespace romdig {

// Anything under the name, a dangling link too.
bool pathExists(const std::string& path);

// What is under the name, links not followed.
enum class PathKind {
    absent,
    regular,
    link,   // a symbolic link (or, on Windows, a junction), whatever it leads to
    other,  // a folder, FIFO, device or socket
};
PathKind pathKindOf(const std::string& path);
bool isSymbolicLink(const std::string& path);
// The file the path leads to, through links.
std::optional<FileId> fileIdOf(const std::string& path);
// Its permission bits; nothing where files have none (Windows).
std::optional<std::uint32_t> permissionsOf(const std::string& path);

// A file made under a name that was free, never through a link. Closed when destroyed.
class NewFile {
public:
    explicit NewFile(const std::string& path);
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile();

    // False when the name was taken (errno EEXIST) or the file could not be made.
    bool isOpen() const { return handle_ != -1; }
    bool write(std::span<const std::uint8_t> data);
    // Ignored where files have no permission bits.
    bool setPermissions(std::uint32_t mode);
    // Flushed to the disk.
    bool sync();
    bool close();

private:
    std::intptr_t handle_ = -1;
};

// Writes `data` over the bytes at `offset` of the regular file `path`, with one write,
// and flushes it to the disk: the file keeps its links, owner and permissions. Returns
// 0, notTheExpectedFile when it is no longer `expected`, or an errno: EACCES for a file
// that no one may write (whatever the caller's rights), EINVAL for one that is not
// regular or too short, EFBIG beyond the file-size limit. A write cut short is undone with
// `previous`, the bytes that were there.
inline constexpr int notTheExpectedFile = -1;
int writeInPlace(const std::string& path, std::uint64_t offset, std::span<const std::uint8_t> data,
                 std::span<const std::uint8_t> previous, FileId expected);

bool removeFile(const std::string& path);
// Moves `from` over whatever is under `to` (a link itself, never its target).
bool renameReplacing(const std::string& from, const std::string& to);
// Moves `from` to `to` unless something is under `to` (errno EEXIST).
bool renameNoReplace(const std::string& from, const std::string& to);

// This process's id, for names of its own beside other processes'.
unsigned long processId();

// A UTF-8 path as the standard library's path, and back.
std::filesystem::path toPath(const std::string& utf8);
std::string fromPath(const std::filesystem::path& path);

}  // namespace romdig
