#include "files.h"

#include <algorithm>
#include <utility>

namespace romdig {

namespace {

// Reads up to `limit` bytes, to the end of the file or stream: a regular file is
// taken at its size, anything else (a pipe) grows as it delivers.
bool readToEnd(InputFile& file, std::uint64_t limit, std::vector<std::uint8_t>& data) {
    const bool regular = file.isRegular();
    std::uint64_t got = 0;
    data.resize(regular ? std::min(file.size(), limit) : std::min<std::uint64_t>(limit, 1 << 16));
    for (;;) {
        if (got == data.size()) {
            if (regular || got == limit) break;
            data.resize(std::min<std::uint64_t>(limit, data.size() * 2));
        }
        const std::int64_t n = file.read(data.data() + got, data.size() - got);
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<std::uint64_t>(n);
    }
    data.resize(got);  // a file may have shrunk meanwhile
    return true;
}

constexpr std::uint64_t imageLimit = std::uint64_t(1) << 31;

}  // namespace

std::optional<std::vector<std::uint8_t>> readFile(const std::string& path, std::uint64_t limit) {
    InputFile file(path);
    if (!file.isOpen()) return std::nullopt;
    std::vector<std::uint8_t> data;
    if (!readToEnd(file, limit, data)) return std::nullopt;
    return data;
}

LoadedImage::LoadedImage(LoadedImage&& other) noexcept { *this = std::move(other); }

LoadedImage& LoadedImage::operator=(LoadedImage&& other) noexcept {
    if (this != &other) {
        release();
        status_ = other.status_;
        id_ = other.id_;
        regular_ = other.regular_;
        mapping_ = std::move(other.mapping_);
        copy_ = std::move(other.copy_);
        view_ = mapping_.isMapped() ? mapping_.bytes() : std::span<const std::uint8_t>(copy_);
        other.view_ = {};
    }
    return *this;
}

LoadedImage::~LoadedImage() { release(); }

void LoadedImage::release() {
    mapping_ = FileMapping();
    view_ = {};
}

LoadedImage loadImage(const std::string& path) {
    LoadedImage image;
    InputFile file(path);
    if (!file.isOpen()) return image;
    image.id_ = file.id();
    const bool regular = file.isRegular();
    image.regular_ = regular;
    if (regular && file.size() >= imageLimit) {
        image.status_ = ImageStatus::tooLarge;
        return image;
    }
    // Mapping spares the copy and the zeroed pages a read would need.
    if (file.size() > 0 && regular) {
        image.mapping_ = file.map();
        if (image.mapping_.isMapped()) {
            image.view_ = image.mapping_.bytes();
            image.status_ = ImageStatus::ok;
            return image;
        }
    }
    // A stream that fills the whole limit holds 2 GiB or more.
    if (!readToEnd(file, imageLimit, image.copy_)) return image;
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
