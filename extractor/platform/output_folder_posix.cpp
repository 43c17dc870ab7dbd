#include "platform/output_folder.h"
#include "platform/rename_posix.h"

#include <algorithm>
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
    : handle_(std::exchange(other.handle_, -1)), protected_(other.protected_), staging_(other.staging_) {}

OutputFolder& OutputFolder::operator=(OutputFolder&& other) noexcept {
    if (this != &other) {
        if (isOpen()) ::close(static_cast<int>(handle_));
        handle_ = std::exchange(other.handle_, -1);
        protected_ = other.protected_;
        staging_ = other.staging_;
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

namespace {

constexpr int tmpfileFlags = O_WRONLY | O_TMPFILE | O_CLOEXEC;

// Gives the unnamed file `fd` the name `name` in `folder`; fails with EEXIST when the
// name is taken, whatever stands there.
bool linkUnnamed(int fd, int folder, const std::string& name, bool throughProc) {
    if (!throughProc) return ::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0;
    char path[40];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, path, folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace

StagedFile::StagedFile(StagedFile&& other) noexcept { *this = std::move(other); }

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
    if (this != &other) {
        discard();
        folder_ = std::exchange(other.folder_, nullptr);
        handle_ = std::exchange(other.handle_, -1);
        temporary_ = std::move(other.temporary_);
        other.temporary_.clear();
        mark_ = std::move(other.mark_);
        status_ = other.status_;
        bytesWritten_ = other.bytesWritten_;
        id_ = other.id_;
        error_ = other.error_;
    }
    return *this;
}

StagedFile::~StagedFile() { discard(); }

void StagedFile::discard() {
    if (handle_ != -1) ::close(static_cast<int>(std::exchange(handle_, -1)));
    if (!temporary_.empty() && folder_ && folder_->isOpen()) ::unlinkat(fdOf(folder_->handle_), temporary_.c_str(), 0);
    temporary_.clear();
    mark_.clear();
}

StagedFile OutputFolder::stage(std::span<const std::span<const std::uint8_t>> pieces, bool sync) {
    StagedFile file;
    file.folder_ = this;
    if (!isOpen()) {
        file.error_ = EBADF;
        return file;
    }
    const int folder = fdOf(handle_);
    int fd = -1;
    // The first file tells whether this folder takes files without a name, and how
    // they get one: directly, or through /proc where the kernel asks for it.
    if (staging_ != Staging::named) {
        fd = ::openat(folder, ".", tmpfileFlags, 0666);
        if (fd >= 0 && staging_ == Staging::unknown) {
            // "." is always taken: EEXIST says the link itself would have worked.
            if (!linkUnnamed(fd, folder, ".", false) && errno == EEXIST)
                staging_ = Staging::unnamed;
            else if (!linkUnnamed(fd, folder, ".", true) && errno == EEXIST)
                staging_ = Staging::unnamedThroughProc;
            else
                staging_ = Staging::named;
        } else if (fd < 0 && staging_ == Staging::unknown && errno != ENOSPC && errno != EDQUOT && errno != EACCES) {
            staging_ = Staging::named;
        }
        if (staging_ == Staging::named && fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    if (staging_ == Staging::named) {
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            std::string name = nextTemporaryName();
            // Marked before it exists: a stop can only ever remove a name of our own.
            TemporaryMark mark(folder, name);
            fd = ::openat(folder, name.c_str(), writeFlags, 0666);
            if (fd >= 0) {
                file.temporary_ = std::move(name);
                file.mark_ = std::move(mark);
            } else if (errno != EEXIST) {
                break;
            }
        }
    }
    if (fd < 0) {
        file.error_ = errno;
        return file;
    }
    file.handle_ = fd;
    struct stat info {};
    if (::fstat(fd, &info) == 0) file.id_ = idOf(info);
    bool whole = true;
    for (const auto piece : pieces) {
        const std::uint64_t wrote = writeAll(fd, piece);
        file.bytesWritten_ += wrote;
        if (wrote != piece.size()) {
            file.error_ = errno;
            whole = false;
            break;
        }
    }
    if (whole && sync && ::fsync(fd) != 0) {
        file.error_ = errno;
        whole = false;
    }
    file.status_ = whole ? WriteStatus::written : WriteStatus::short_;
    if (!whole) file.discard();
    return file;
}

namespace {

// A file under a temporary name is closed before it is named, so that a late write
// error shows while the name is still the temporary one.
bool closeBeforeNaming(std::intptr_t& handle, int& error) {
    if (handle == -1 || ::close(static_cast<int>(std::exchange(handle, -1))) == 0) return true;
    error = errno;
    return false;
}

}  // namespace

PlaceStatus OutputFolder::place(StagedFile& file, const std::string& name) {
    if (file.status_ != WriteStatus::written || file.handle_ == -1 || !isOpen() || !isPlainName(name)) {
        file.error_ = file.error_ ? file.error_ : EINVAL;
        file.discard();
        return PlaceStatus::failed;
    }
    const int folder = fdOf(handle_);
    if (file.temporary_.empty()) {
        if (linkUnnamed(static_cast<int>(file.handle_), folder, name, staging_ == Staging::unnamedThroughProc)) {
            file.discard();  // the data is under the name now; only the descriptor goes
            return PlaceStatus::placed;
        }
    } else {
        if (!closeBeforeNaming(file.handle_, file.error_)) {
            file.discard();
            return PlaceStatus::failed;
        }
        if (renameAtNoReplace(folder, file.temporary_, folder, name)) {
            file.temporary_.clear();
            file.mark_.clear();
            return PlaceStatus::placed;
        }
    }
    if (errno == EEXIST) return PlaceStatus::taken;
    file.error_ = errno;
    file.discard();
    return PlaceStatus::failed;
}

PlaceStatus OutputFolder::placeReplacing(StagedFile& file, const std::string& name, std::optional<FileId> expected,
                                          bool linksToo) {
    if (file.status_ != WriteStatus::written || !isOpen() || !isPlainName(name)) {
        file.error_ = file.error_ ? file.error_ : EINVAL;
        file.discard();
        return PlaceStatus::failed;
    }
    const int folder = fdOf(handle_);
    struct stat target {};
    if (::fstatat(folder, name.c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) {
            file.error_ = errno;
            return PlaceStatus::failed;
        }
        if (expected) return PlaceStatus::taken;  // the expected file is gone
        const PlaceStatus placed = place(file, name);
        if (placed != PlaceStatus::taken) return placed;
        // Something appeared meanwhile: looked at once more below.
        if (::fstatat(folder, name.c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0) return PlaceStatus::taken;
    }
    const bool link = S_ISLNK(target.st_mode);
    const bool replaceable = S_ISREG(target.st_mode) || (link && linksToo);
    if (!replaceable || isProtected(idOf(target)) || (expected && idOf(target) != *expected))
        return PlaceStatus::taken;
    // The old file's owner (as root, who can give it) and permissions, without the
    // bits that would hand its rights to whoever runs the new one. A file that cannot
    // take them is still better than none.
    if (!link) {
        const mode_t mode = target.st_mode & 0777;
        const bool root = ::geteuid() == 0;
        if (file.handle_ != -1) {
            const int fd = static_cast<int>(file.handle_);
            if (root && ::fchown(fd, target.st_uid, target.st_gid) != 0) file.error_ = errno;
            if (::fchmod(fd, mode) != 0) file.error_ = errno;
        } else {
            // Closed already by a place() that found the name taken.
            const char* temporary = file.temporary_.c_str();
            if (root && ::fchownat(folder, temporary, target.st_uid, target.st_gid, AT_SYMLINK_NOFOLLOW) != 0)
                file.error_ = errno;
            if (::fchmodat(folder, temporary, mode, 0) != 0) file.error_ = errno;
        }
    }
    // A file without a name gets a temporary one first: only rename replaces.
    if (file.temporary_.empty()) {
        std::string temporary;
        TemporaryMark mark;
        bool linked = false;
        for (int attempt = 0; attempt < 100 && !linked; ++attempt) {
            temporary = nextTemporaryName();
            mark = TemporaryMark(folder, temporary);
            linked = linkUnnamed(static_cast<int>(file.handle_), folder, temporary,
                                 staging_ == Staging::unnamedThroughProc);
            if (!linked && errno != EEXIST) break;
        }
        if (!linked) {
            file.error_ = errno;
            file.discard();
            return PlaceStatus::failed;
        }
        file.temporary_ = std::move(temporary);
        file.mark_ = std::move(mark);
    }
    if (!closeBeforeNaming(file.handle_, file.error_)) {
        file.discard();
        return PlaceStatus::failed;
    }
    if (::renameat(folder, file.temporary_.c_str(), folder, name.c_str()) != 0) {
        file.error_ = errno;
        file.discard();
        return PlaceStatus::failed;
    }
    file.temporary_.clear();
    file.mark_.clear();
    return PlaceStatus::placed;
}

WriteResult OutputFolder::write(const std::string& name, std::span<const std::uint8_t> data) {
    if (!isOpen() || !isPlainName(name)) return {};
    // Most names are new: the file is made first, and the name looked at only when
    // it turns out to be taken.
    StagedFile file = stage(data);
    WriteResult result;
    result.bytesWritten = file.bytesWritten();
    result.id = file.id();
    if (file.status() != WriteStatus::written) {
        result.error = file.error();
        result.status = file.status();  // what stands under the name is not touched
        return result;
    }
    PlaceStatus placed = place(file, name);
    if (placed == PlaceStatus::taken) placed = placeReplacing(file, name);
    result.error = file.error();
    result.status = placed == PlaceStatus::placed ? WriteStatus::written : WriteStatus::cannotCreate;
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
