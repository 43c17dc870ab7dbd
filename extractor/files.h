// Whole-file reads and writes, and a rename that never replaces a file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace romdig {

// The first `limit` bytes of the file (all of it by default); nothing when it
// cannot be opened or read, or is a directory.
std::optional<std::vector<std::uint8_t>> readFile(const std::string& path,
                                                  std::uint64_t limit = UINT64_MAX);

// Size of a file that exists, in bytes. A file counts as existing when it can be
// opened for reading; a directory does not.
std::optional<std::uint64_t> fileSize(const std::string& path);

// Creates or truncates `path` and writes `data`; returns the file's size afterwards,
// or nothing when it could not be created or is the file kept by keepUnwritten.
std::optional<std::uint64_t> writeFile(const std::string& path, std::span<const std::uint8_t> data);


// From now on writeFile refuses `path`, under whatever name it is reached: the ROM
// image stays mapped for the whole run and must never be truncated under it.
void keepUnwritten(const std::string& path);

// Moves `from` to `to` unless `to` exists. Sets errno on failure.
bool renameNoReplace(const std::string& from, const std::string& to);

enum class ImageStatus { ok, cannotOpen, tooLarge };

// A ROM image held in memory: mapped from its file, or read whole where the file
// cannot be mapped.
class LoadedImage {
public:
    LoadedImage() = default;
    LoadedImage(LoadedImage&& other) noexcept;
    LoadedImage& operator=(LoadedImage&& other) noexcept;
    LoadedImage(const LoadedImage&) = delete;
    LoadedImage& operator=(const LoadedImage&) = delete;
    ~LoadedImage();

    ImageStatus status() const { return status_; }
    std::span<const std::uint8_t> bytes() const { return view_; }

private:
    friend LoadedImage loadImage(const std::string& path);
    void release();

    ImageStatus status_ = ImageStatus::cannotOpen;
    void* mapping_ = nullptr;
    std::vector<std::uint8_t> copy_;
    std::span<const std::uint8_t> view_;
};

// Opens a ROM image once. Images of 2 GiB or more are refused.
LoadedImage loadImage(const std::string& path);

}  // namespace romdig
