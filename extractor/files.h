// Whole-file reads of inputs, and the ROM image held in memory.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/input_file.h"
#include "platform/output_folder.h"

namespace romdig {

// The first `limit` bytes of the file (all of it by default), read to its end even
// when it is a pipe; nothing when it cannot be opened or read, or is a directory.
std::optional<std::vector<std::uint8_t>> readFile(const std::string& path,
                                                  std::uint64_t limit = UINT64_MAX);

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
    // The file the image was loaded from, as its open descriptor saw it.
    FileId id() const { return id_; }
    // Loaded from a regular file, not from a pipe, a device or /dev/stdin.
    bool isRegularFile() const { return regular_; }

private:
    friend LoadedImage loadImage(const std::string& path);
    void release();

    ImageStatus status_ = ImageStatus::cannotOpen;
    FileMapping mapping_;
    std::vector<std::uint8_t> copy_;
    std::span<const std::uint8_t> view_;
    FileId id_;
    bool regular_ = false;
};

// Opens a ROM image once. A pipe or other stream is read to its end. Images of
// 2 GiB or more are refused.
LoadedImage loadImage(const std::string& path);

}  // namespace romdig
