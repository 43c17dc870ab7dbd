#include "platform/output_folder.h"
#include "platform/rename_posix.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace romdig {

namespace {

// A plain name inside the folder: no path, no way out of it.
bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

FileId idOf(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// Closes a descriptor on every path that does not close it itself.
struct Fd {
    int fd;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    // close()'s own result: a late write error shows only here.
    bool close() {
        const int f = std::exchange(fd, -1);
        return ::close(f) == 0;
    }
};

std::uint64_t writeAll(int fd, std::span<const std::uint8_t> data) {
    std::uint64_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // disk full, file too large, failing device
        done += static_cast<std::uint64_t>(n);
    }
    return done;
}

int fdOf(std::intptr_t handle) { return static_cast<int>(handle); }

constexpr int writeFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

}  // namespace

bool renameAtNoReplace(int fromFolder, const std::string& from, int toFolder, const std::string& to) {
    if (::renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    // File systems without the flag: a hard link fails when the target exists.
    if (::linkat(fromFolder, from.c_str(), toFolder, to.c_str(), 0) != 0) return false;
    if (::unlinkat(fromFolder, from.c_str(), 0) != 0) {
        const int saved = errno;
        ::unlinkat(toFolder, to.c_str(), 0);
        errno = saved;
        return false;
    }
    return true;
}

OutputFolder::OutputFolder(const std::string& path)
    : handle_(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

OutputFolder::OutputFolder(OutputFolder&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), protected_(other.protected_) {}

OutputFolder& OutputFolder::operator=(OutputFolder&& other) noexcept {
    if (this != &other) {
        if (isOpen()) ::close(static_cast<int>(handle_));
        handle_ = std::exchange(other.handle_, -1);
        protected_ = other.protected_;
    }
    return *this;
}

OutputFolder::~OutputFolder() {
    if (isOpen()) ::close(static_cast<int>(handle_));
}

std::optional<FileEntry> OutputFolder::find(const std::string& name) const {
    struct stat info {};
    if (!isOpen() || !isPlainName(name) || ::fstatat(fdOf(handle_), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileEntry{static_cast<std::uint64_t>(info.st_size), idOf(info)};
}

std::optional<std::vector<std::uint8_t>> OutputFolder::read(const std::string& name, std::uint64_t limit,
                                                            std::optional<FileId> expected) const {
    if (!isOpen() || !isPlainName(name)) return std::nullopt;
    Fd file(::openat(fdOf(handle_), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat info {};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    if (expected && idOf(info) != *expected) return std::nullopt;
    std::vector<std::uint8_t> data(std::min(static_cast<std::uint64_t>(info.st_size), limit));
    std::size_t got = 0;
    while (got < data.size()) {
        const ssize_t n = ::read(file.fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    data.resize(got);  // the file may have shrunk meanwhile
    return data;
}

WriteResult OutputFolder::write(const std::string& name, std::span<const std::uint8_t> data) {
    if (!isOpen() || !isPlainName(name)) return {};
    struct stat info {};
    if (::fstatat(fdOf(handle_), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? createNew(name, data) : WriteResult{};
    if (!S_ISREG(info.st_mode) || isProtected(idOf(info))) return {};
    return replace(name, data);
}

WriteResult OutputFolder::createNew(const std::string& name, std::span<const std::uint8_t> data) {
    Fd file(::openat(fdOf(handle_), name.c_str(), writeFlags, 0666));
    if (file.fd < 0) return {};
    WriteResult result;
    struct stat info {};
    if (::fstat(file.fd, &info) == 0) result.id = idOf(info);
    result.bytesWritten = writeAll(file.fd, data);
    const bool closed = file.close();
    result.status = closed && result.bytesWritten == data.size() ? WriteStatus::written : WriteStatus::short_;
    return result;
}

WriteResult OutputFolder::replace(const std::string& name, std::span<const std::uint8_t> data) {
    // A short name of our own beside the file, whatever the file's name length.
    static std::atomic<unsigned> counter{0};
    std::string temporary;
    Fd file(-1);
    for (int attempt = 0; attempt < 100 && file.fd < 0; ++attempt) {
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, ".romdig-%ld-%u", static_cast<long>(::getpid()), counter++);
        temporary = buffer;
        file.fd = ::openat(fdOf(handle_), temporary.c_str(), writeFlags, 0666);
        if (file.fd < 0 && errno != EEXIST) return {};
    }
    if (file.fd < 0) return {};

    WriteResult result;
    struct stat info {};
    if (::fstat(file.fd, &info) == 0) result.id = idOf(info);
    result.bytesWritten = writeAll(file.fd, data);
    const bool whole = file.close() && result.bytesWritten == data.size();
    // Looked at again just before the rename: it replaces whatever stands under the
    // name then, a link itself and never its target, but never a folder or the image.
    struct stat target {};
    const bool gone = ::fstatat(fdOf(handle_), name.c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0;
    const bool replaceable = gone ? errno == ENOENT : S_ISREG(target.st_mode) && !isProtected(idOf(target));
    if (!whole) {
        ::unlinkat(fdOf(handle_), temporary.c_str(), 0);
        if (gone || !replaceable) return {};
        result.status = WriteStatus::short_;  // the old file stays as it was
        result.id = idOf(target);
        return result;
    }
    if (!replaceable || ::renameat(fdOf(handle_), temporary.c_str(), fdOf(handle_), name.c_str()) != 0) {
        ::unlinkat(fdOf(handle_), temporary.c_str(), 0);
        return {};
    }
    result.status = WriteStatus::written;
    return result;
}

bool OutputFolder::renameNoReplace(const std::string& from, const std::string& to, FileId expected) {
    struct stat info {};
    if (!isOpen() || !isPlainName(from) || !isPlainName(to) ||
        ::fstatat(fdOf(handle_), from.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
        idOf(info) != expected || isProtected(expected))
        return false;
    return renameAtNoReplace(fdOf(handle_), from, fdOf(handle_), to);
}

std::pair<std::string, std::string> splitPath(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace romdig
