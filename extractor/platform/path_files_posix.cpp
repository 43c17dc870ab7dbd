/*
 * POSIX side of the path functions. stat and lstat answer what is under a name, an open with
 * O_EXCL makes new files, and writeInPlace checks and patches an existing file through one
 * descriptor. Failures leave their reason in errno or, for writeInPlace, in the returned code.
 */
#include "platform/path_files.h"

#include <cerrno>
#include <utility>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/rename_posix.h"

namespace romdig {

bool pathExists(const std::string& path) {
    struct stat info {};
    // lstat does not follow a link, so a dangling link still counts as present.
    return ::lstat(path.c_str(), &info) == 0;
}

PathKind pathKindOf(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return PathKind::absent;
    if (S_ISREG(info.st_mode)) return PathKind::regular;
    return S_ISLNK(info.st_mode) ? PathKind::link : PathKind::other;
}

bool isSymbolicLink(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::optional<FileId> fileIdOf(const std::string& path) {
    struct stat info {};
    // stat follows links, so the id is the target's, and a dangling link gives nothing.
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::optional<std::uint32_t> permissionsOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    // 07777 keeps the permission bits with set-user-id, set-group-id and sticky, and drops the
    // file type.
    return static_cast<std::uint32_t>(info.st_mode & 07777);
}

// O_CREAT with O_EXCL fails with EEXIST on any taken name, a link included, and O_NOFOLLOW keeps a
// link from being followed. The umask narrows 0666.
NewFile::NewFile(const std::string& path)
    : handle_(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666)) {}

NewFile::~NewFile() {
    if (isOpen()) ::close(static_cast<int>(handle_));
}

bool NewFile::write(std::span<const std::uint8_t> data) {
    std::size_t done = 0;
    while (done < data.size()) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped. It
        // retries an EINTR and takes a zero result as a full disk.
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

// The handle is set to -1 before closing, so the destructor does not close it a second time.
bool NewFile::close() { return ::close(static_cast<int>(std::exchange(handle_, -1))) == 0; }

int writeInPlace(const std::string& path, std::uint64_t offset, std::span<const std::uint8_t> data,
                 std::span<const std::uint8_t> previous, FileId expected) {
    // Non-blocking: a FIFO put in the image's place must not hold the open.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno;
    struct stat info {};
    rlimit limit {};
    const std::uint64_t end = offset + data.size();
    int error = 0;
    // The checks run on the open descriptor, so they hold for the file being written even if the
    // name changes meanwhile. With offset 100 and 16 bytes, end is 116, and a file shorter than
    // 116 bytes gives EINVAL.
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) < end)
        error = EINVAL;
    else if ((info.st_mode & 0222) == 0)
        error = EACCES;  // read-only, also for root, who could write it anyway
    else if (FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)} != expected)
        error = notTheExpectedFile;
    else if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && end > limit.rlim_cur)
        error = EFBIG;  // the write would stop part way at the limit
    if (error == 0) {
        const ssize_t wrote = ::pwrite(fd, data.data(), data.size(), static_cast<off_t>(offset));
        if (wrote != static_cast<ssize_t>(data.size())) {
            // A negative result carries errno, while a short count has none and becomes EIO. There
            // is something to restore only when some bytes landed.
            error = wrote < 0 ? errno : EIO;
            if (wrote > 0) {
                // The old bytes back, so that the file is as it was.
                const ssize_t undone = ::pwrite(fd, previous.data(), previous.size(), static_cast<off_t>(offset));
                (void)undone;
            }
        } else if (::fsync(fd) != 0) {
            error = errno;
        }
    }
    // A failed close is reported only when nothing failed before it.
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool renameReplacing(const std::string& from, const std::string& to) {
    // rename replaces the name under `to` in one step and does not follow a link there.
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool renameNoReplace(const std::string& from, const std::string& to) {
    return renameAtNoReplace(AT_FDCWD, from, AT_FDCWD, to);
}

unsigned long processId() { return static_cast<unsigned long>(::getpid()); }

std::filesystem::path toPath(const std::string& utf8) { return utf8; }

std::string fromPath(const std::filesystem::path& path) { return path.string(); }

}  // namespace romdig
