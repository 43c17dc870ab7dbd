#include "platform/path_files.h"

#include <cerrno>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/rename_posix.h"

namespace romdig {

bool pathExists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool isSymbolicLink(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::optional<FileId> fileIdOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::optional<std::uint32_t> permissionsOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return static_cast<std::uint32_t>(info.st_mode & 07777);
}

NewFile::NewFile(const std::string& path)
    : handle_(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666)) {}

NewFile::~NewFile() {
    if (isOpen()) ::close(static_cast<int>(handle_));
}

bool NewFile::write(std::span<const std::uint8_t> data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(static_cast<int>(handle_), data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool NewFile::setPermissions(std::uint32_t mode) {
    return ::fchmod(static_cast<int>(handle_), static_cast<mode_t>(mode)) == 0;
}

bool NewFile::sync() { return ::fsync(static_cast<int>(handle_)) == 0; }

bool NewFile::close() { return ::close(static_cast<int>(std::exchange(handle_, -1))) == 0; }

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool renameReplacing(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool renameNoReplace(const std::string& from, const std::string& to) {
    return renameAtNoReplace(AT_FDCWD, from, AT_FDCWD, to);
}

unsigned long processId() { return static_cast<unsigned long>(::getpid()); }

std::filesystem::path toPath(const std::string& utf8) { return utf8; }

std::string fromPath(const std::filesystem::path& path) { return path.string(); }

}  // namespace romdig
