#include "atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/output_folder.h"

namespace romdig {
namespace {

// A name of our own beside `path`, created exclusively and never through a symlink.
int createTemporary(const std::string& path, std::string& temporary) {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path target(path);
    const std::filesystem::path folder = target.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".tmp%ld.%u", static_cast<long>(::getpid()), counter++);
        temporary = (folder / ("." + target.filename().string() + suffix)).string();
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, Bytes data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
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

AtomicWriteResult failure(const std::string& temporary) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return {AtomicWriteStatus::failed, error};
}

}  // namespace

AtomicWriteResult writeFileAtomically(const std::string& path, std::span<const Bytes> pieces,
                                      const AtomicWriteOptions& options) {
    struct stat existing {};
    if (!options.replace && ::lstat(path.c_str(), &existing) == 0) return {AtomicWriteStatus::exists, EEXIST};

    std::string temporary;
    const int fd = createTemporary(path, temporary);
    if (fd < 0) return {AtomicWriteStatus::failed, errno};
    bool ok = !options.mode || ::fchmod(fd, *options.mode) == 0;
    for (const Bytes piece : pieces) ok = ok && writeAll(fd, piece);
    ok = ok && (!options.sync || ::fsync(fd) == 0);
    if (!ok) {
        const AtomicWriteResult result = failure(temporary);
        ::close(fd);
        return result;
    }
    if (::close(fd) != 0) return failure(temporary);

    if (options.replace) {
        if (::rename(temporary.c_str(), path.c_str()) != 0) return failure(temporary);
    } else if (!renameAtNoReplace(AT_FDCWD, temporary, AT_FDCWD, path)) {
        const bool exists = errno == EEXIST;
        AtomicWriteResult result = failure(temporary);
        if (exists) result.status = AtomicWriteStatus::exists;
        return result;
    }
    return {AtomicWriteStatus::written, 0};
}

}  // namespace romdig
