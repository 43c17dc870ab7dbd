#include "files.h"

#include "platform/memory.h"

#include <algorithm>
#include <utility>

namespace romdig {

namespace {

// Reads up to `limit` bytes, to the end of the file or stream: a regular file is
// taken at its size, anything else (a pipe) grows as it delivers.
template <class Buffer>
bool readToEnd(InputFile& file, std::uint64_t limit, Buffer& data) {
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

LoadedImage loadImage(const std::string& path) {
    InputFile file(path);
    return loadImage(file);
}

LoadedImage loadImage(InputFile& file) {
    LoadedImage image;
    if (!file.isOpen()) return image;
    image.id_ = file.id();
    const bool regular = file.isRegular();
    image.regular_ = regular;
    if (regular && file.size() >= imageLimit) {
        image.status_ = ImageStatus::tooLarge;
        return image;
    }
    if (regular) {
        // Every byte is read into place: no zeroing first, and large pages to fill.
        image.bytes_.resize(file.size());
        platform::adviseLargePages(image.bytes_);
    }
    // A stream that fills the whole limit holds 2 GiB or more.
    if (!readToEnd(file, imageLimit, image.bytes_)) return image;
    if (regular && image.bytes_.size() < file.size()) {
        image.bytes_ = {};
        image.status_ = ImageStatus::shrank;
        return image;
    }
    if (image.bytes_.size() >= imageLimit) {
        image.bytes_ = {};
        image.status_ = ImageStatus::tooLarge;
        return image;
    }
    image.status_ = ImageStatus::ok;
    return image;
}

}  // namespace romdig
