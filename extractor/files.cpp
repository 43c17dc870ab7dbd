#include "files.h"

#include <cerrno>
#include <cstdio>
#include <utility>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace romdig {

namespace {

// Closes a descriptor on every path.
struct Fd {
    int fd;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

int openForReading(const std::string& path, struct stat& info) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool readAll(int fd, std::uint8_t* data, std::uint64_t size, std::uint64_t& got) {
    got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, data + got, size - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::uint64_t>(n);
    }
    return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> readFile(const std::string& path, std::uint64_t limit) {
    struct stat info {};
    Fd file(openForReading(path, info));
    if (file.fd < 0) return std::nullopt;
    std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
    if (size > limit) size = limit;
    std::vector<std::uint8_t> data(size);
    std::uint64_t got = 0;
    if (!readAll(file.fd, data.data(), size, got)) return std::nullopt;
    data.resize(got);  // the file may have shrunk meanwhile
    return data;
}

std::optional<std::uint64_t> fileSize(const std::string& path) {
    struct stat info {};
    Fd file(openForReading(path, info));
    if (file.fd < 0) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

namespace {

// The file writeFile must leave alone, by device and inode.
std::optional<std::pair<dev_t, ino_t>> keptFile;

bool isKept(const std::string& path) {
    struct stat info {};
    return keptFile && ::stat(path.c_str(), &info) == 0 && keptFile->first == info.st_dev &&
           keptFile->second == info.st_ino;
}

}  // namespace

void keepUnwritten(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) keptFile = std::make_pair(info.st_dev, info.st_ino);
}

std::optional<std::uint64_t> writeFile(const std::string& path, std::span<const std::uint8_t> data) {
    if (isKept(path)) {
        errno = EBUSY;
        return std::nullopt;
    }
    Fd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.fd < 0) return std::nullopt;
    std::uint64_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(file.fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // disk full or failing device: the size check reports it
        done += static_cast<std::uint64_t>(n);
    }
    const off_t end = ::lseek(file.fd, 0, SEEK_END);
    return end < 0 ? 0 : static_cast<std::uint64_t>(end);
}

bool renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    // File systems without the flag: a hard link fails when the target exists.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    if (::unlink(from.c_str()) != 0) {
        const int saved = errno;
        ::unlink(to.c_str());
        errno = saved;
        return false;
    }
    return true;
}

LoadedImage::LoadedImage(LoadedImage&& other) noexcept { *this = std::move(other); }

LoadedImage& LoadedImage::operator=(LoadedImage&& other) noexcept {
    if (this != &other) {
        release();
        status_ = other.status_;
        mapping_ = std::exchange(other.mapping_, nullptr);
        copy_ = std::move(other.copy_);
        view_ = mapping_ ? std::exchange(other.view_, {}) : std::span<const std::uint8_t>(copy_);
        other.view_ = {};
    }
    return *this;
}

LoadedImage::~LoadedImage() { release(); }

void LoadedImage::release() {
    if (mapping_) ::munmap(mapping_, view_.size());
    mapping_ = nullptr;
    view_ = {};
}

LoadedImage loadImage(const std::string& path) {
    LoadedImage image;
    struct stat info {};
    Fd file(openForReading(path, info));
    if (file.fd < 0) return image;
    const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
    if (size >= (std::uint64_t(1) << 31)) {
        image.status_ = ImageStatus::tooLarge;
        return image;
    }
    // Mapping spares the copy and the zeroed pages a read would need.
    if (size > 0 && S_ISREG(info.st_mode)) {
        void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.fd, 0);
        if (mapping != MAP_FAILED) {
            image.mapping_ = mapping;
            image.view_ = {static_cast<const std::uint8_t*>(mapping), size};
            image.status_ = ImageStatus::ok;
            return image;
        }
    }
    image.copy_.resize(size);
    std::uint64_t got = 0;
    if (!readAll(file.fd, image.copy_.data(), size, got)) return image;
    image.copy_.resize(got);
    image.view_ = image.copy_;
    image.status_ = ImageStatus::ok;
    return image;
}

}  // namespace romdig
