#include "files.h"

#include <algorithm>
#include <cerrno>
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
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads up to `limit` bytes, to the end of the file or stream: a regular file is
// taken at its size, anything else (a pipe) grows as it delivers.
bool readToEnd(int fd, const struct stat& info, std::uint64_t limit, std::vector<std::uint8_t>& data) {
    const bool regular = S_ISREG(info.st_mode);
    std::uint64_t got = 0;
    data.resize(regular ? std::min(static_cast<std::uint64_t>(info.st_size), limit)
                        : std::min<std::uint64_t>(limit, 1 << 16));
    for (;;) {
        if (got == data.size()) {
            if (regular || got == limit) break;
            data.resize(std::min<std::uint64_t>(limit, data.size() * 2));
        }
        const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::uint64_t>(n);
    }
    data.resize(got);  // a file may have shrunk meanwhile
    return true;
}

constexpr std::uint64_t imageLimit = std::uint64_t(1) << 31;

}  // namespace

std::optional<std::vector<std::uint8_t>> readFile(const std::string& path, std::uint64_t limit) {
    struct stat info {};
    Fd file(openForReading(path, info));
    if (file.fd < 0) return std::nullopt;
    std::vector<std::uint8_t> data;
    if (!readToEnd(file.fd, info, limit, data)) return std::nullopt;
    return data;
}

LoadedImage::LoadedImage(LoadedImage&& other) noexcept { *this = std::move(other); }

LoadedImage& LoadedImage::operator=(LoadedImage&& other) noexcept {
    if (this != &other) {
        release();
        status_ = other.status_;
        id_ = other.id_;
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
    image.id_ = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    const bool regular = S_ISREG(info.st_mode);
    const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
    if (regular && size >= imageLimit) {
        image.status_ = ImageStatus::tooLarge;
        return image;
    }
    // Mapping spares the copy and the zeroed pages a read would need.
    if (size > 0 && regular) {
        void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.fd, 0);
        if (mapping != MAP_FAILED) {
            image.mapping_ = mapping;
            image.view_ = {static_cast<const std::uint8_t*>(mapping), size};
            image.status_ = ImageStatus::ok;
            return image;
        }
    }
    // A stream that fills the whole limit holds 2 GiB or more.
    if (!readToEnd(file.fd, info, imageLimit, image.copy_)) return image;
    if (image.copy_.size() >= imageLimit) {
        image.copy_ = {};
        image.status_ = ImageStatus::tooLarge;
        return image;
    }
    image.view_ = image.copy_;
    image.status_ = ImageStatus::ok;
    return image;
}

}  // namespace romdig
