/*
 * The POSIX side of the file operations, on descriptors from open(). Each call returns 0 or the
 * errno of the failing system call, or notRegularFile or fileChanged, and interrupted calls
 * (EINTR) are retried. Opens add O_CLOEXEC, O_NOCTTY and O_NONBLOCK, the last so a FIFO picked by
 * mistake cannot block. Bulk reads and writes use pread and pwrite at explicit offsets in 8 MiB
 * chunks, reporting progress after each. Renames try renameat2 with RENAME_NOREPLACE before
 * falling back to link and unlink.
 */
#include "files.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orderflip {

bool isPathSeparator(char c) {
    return c == '/';
}

// release() runs first, so the handle is empty whether or not closing succeeds.
int FileHandle::close() {
    if (fd_ < 0) return 0;
    const int result = ::close(release());
    return result == 0 ? 0 : errno;
}

namespace {

// Progress comes in steps of this size, small enough for a smooth bar.
constexpr std::size_t chunkSize = std::size_t{8} << 20;

}  // namespace

namespace {

// Nanoseconds are kept so that two changes within one second still give different identities.
void fillIdentity(const struct stat& info, FileIdentity& identity) {
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = static_cast<std::uint64_t>(info.st_size);
    identity.modifiedSeconds = info.st_mtim.tv_sec;
    identity.modifiedNanoseconds = info.st_mtim.tv_nsec;
    identity.mode = info.st_mode;
    identity.owner = info.st_uid;
    identity.group = info.st_gid;
    identity.regular = S_ISREG(info.st_mode);
}

}  // namespace

int identify(int fd, FileIdentity& identity) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return errno;
    fillIdentity(info, identity);
    return 0;
}

int identifyPath(const std::string& path, FileIdentity& identity) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return errno;
    fillIdentity(info, identity);
    return 0;
}

FirstByte readFirstByte(const std::string& path) {
    // Non-blocking, so that a pipe chosen by mistake cannot hang the window.
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) return {errno, std::nullopt};
    std::uint8_t byte = 0;
    ssize_t got;
    do {
        got = ::read(file.get(), &byte, 1);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return {errno, std::nullopt};
    // An empty file is no failure: error 0 with no value, unlike a read error. A non-blocking read
    // with nothing ready returns its EAGAIN rather than waiting.
    if (got == 0) return {0, std::nullopt};
    return {0, byte};
}

namespace {

// The descriptor stays in a local handle, so every early return closes it; `file` and `size`
// change only on success.
int openRegular(const std::string& path, int access, FileHandle& file, std::uint64_t& size) {
    FileHandle opened(::open(path.c_str(), access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (opened.get() < 0) return errno;
    struct stat info {};
    if (::fstat(opened.get(), &info) != 0) return errno;
    if (!S_ISREG(info.st_mode)) return notRegularFile;
    size = static_cast<std::uint64_t>(info.st_size);
    file = std::move(opened);
    return 0;
}

}  // namespace

int openForUpdate(const std::string& path, FileHandle& file, std::uint64_t& size) {
    return openRegular(path, O_RDWR, file, size);
}

int openForReading(const std::string& path, FileHandle& file, std::uint64_t& size) {
    return openRegular(path, O_RDONLY, file, size);
}

int openForOverwrite(const std::string& path, FileHandle& file) {
    // Without O_CREAT or O_TRUNC, the file must already exist and keeps its length while its bytes
    // are written over.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno;
    file = FileHandle(fd);
    return 0;
}

int flushToDisk(int fd) {
    return ::fsync(fd) == 0 ? 0 : errno;
}

int readWhole(int fd, std::uint8_t* data, std::size_t length, const ByteProgress& progress) {
    std::size_t done = 0;
    while (done < length) {
        const std::size_t want = std::min(length - done, chunkSize);
        const ssize_t got = ::pread(fd, data + done, want, static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // Getting nothing before `length` bytes are read means the file shrank.
        if (got == 0) return fileChanged;
        done += static_cast<std::size_t>(got);
        if (progress) progress(done);
    }
    // A file that grew since its length was taken would be converted only in part.
    std::uint8_t extra = 0;
    ssize_t got;
    do {
        // This asks for one byte past `length`. A file of exactly that length yields 0, and any
        // byte found means the file grew.
        got = ::pread(fd, &extra, 1, static_cast<off_t>(length));
    } while (got < 0 && errno == EINTR);
    if (got < 0) return errno;
    return got == 0 ? 0 : fileChanged;
}

int readStart(int fd, std::uint8_t* data, std::size_t length, std::size_t& got) {
    got = 0;
    while (got < length) {
        const ssize_t read = ::pread(fd, data + got, length - got, static_cast<off_t>(got));
        if (read < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // At end of file the loop stops with no error: a 3-byte file asked for 4 bytes gives got
        // 3.
        if (read == 0) break;
        got += static_cast<std::size_t>(read);
    }
    return 0;
}

int writeExactly(int fd, const std::uint8_t* data, std::size_t length, std::uint64_t offset,
                 const ByteProgress& progress, std::size_t* written) {
    std::size_t done = 0;
    int error = 0;
    while (done < length) {
        const std::size_t want = std::min(length - done, chunkSize);
        const ssize_t put = ::pwrite(fd, data + done, want, static_cast<off_t>(offset + done));
        if (put < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        // A write that puts nothing would loop forever, so it counts as EIO.
        if (put == 0) {
            error = EIO;
            break;
        }
        done += static_cast<std::size_t>(put);
        if (progress) progress(done);
    }
    // This is set after a failure too, so the caller knows which prefix reached the file.
    if (written) *written = done;
    return error;
}

FileHandle holdWhileReplaced(const std::string& path) {
    FileHandle file;
    std::uint64_t size = 0;
    // A failed open is ignored and leaves the returned handle empty.
    openForReading(path, file, size);
    return file;
}

bool isSymbolicLink(const std::string& path) {
    struct stat info {};
    // lstat does not follow the link, and a path that cannot be examined counts as no link.
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

int renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    const int error = errno;
    // EINVAL or ENOSYS means the file system or kernel refuses the flag. EEXIST and other errors
    // are returned as they are.
    if (error == EINVAL || error == ENOSYS) return linkThenUnlink(from, to);
    return error;
}

int linkThenUnlink(const std::string& from, const std::string& to) {
    // link fails with EEXIST when `to` exists, so no file is replaced.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    if (::unlink(from.c_str()) != 0) {
        const int error = errno;
        ::unlink(to.c_str());
        return error;
    }
    return 0;
}

}  // namespace orderflip
