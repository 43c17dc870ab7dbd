/*
 * Opens an input file with POSIX calls, refusing folders. It records whether the file is regular,
 * its size, and its device and inode for comparing files.
 */
#include "platform/input_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace romdig {

InputFile::InputFile(const std::string& path) {
    // O_NOCTTY keeps a terminal from becoming the controlling terminal; O_CLOEXEC keeps the
    // descriptor out of child processes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return;
    struct stat info {};
    // A folder opens read-only without error, so it is closed here and handle_ stays -1.
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return;
    }
    handle_ = fd;
    regular_ = S_ISREG(info.st_mode);
    size_ = static_cast<std::uint64_t>(info.st_size);
    id_ = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

InputFile::~InputFile() {
    if (isOpen()) ::close(static_cast<int>(handle_));
}

std::int64_t InputFile::read(std::uint8_t* into, std::size_t count) {
    for (;;) {
        const ssize_t n = ::read(static_cast<int>(handle_), into, count);
        // A read interrupted by a signal is retried rather than reported as -1.
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

}  // namespace romdig
