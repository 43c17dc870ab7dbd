// Whole-file reads of inputs, and the ROM image held in memory.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "byte_buffer.h"
#include "platform/input_file.h"
#include "platform/output_folder.h"

namespace romdig {

// The first `limit` bytes of the file (all of it by default), read to its end even
// when it is a pipe; nothing when it cannot be opened or read, or is a directory.
std::optional<std::vector<std::uint8_t>> readFile(const std::string& path,
                                                  std::uint64_t limit = UINT64_MAX);

enum class ImageStatus {
    ok,
    cannotOpen,
    tooLarge,
    shrank,  // the file grew shorter while it was read (another program truncated it)
};

// A ROM image held in memory, read whole: once read, nothing another program does to
// the file can change or take away the bytes a run works on.
class LoadedImage {
public:
    ImageStatus status() const { return status_; }
    std::span<const std::uint8_t> bytes() const { return bytes_; }
    // The file the image was loaded from, as its open descriptor saw it.
    FileId id() const { return id_; }
    // Loaded from a regular file, not from a pipe, a device or /dev/stdin.
    bool isRegularFile() const { return regular_; }

private:
    friend LoadedImage loadImage(InputFile& file);

    ImageStatus status_ = ImageStatus::cannotOpen;
    ByteBuffer bytes_;
    FileId id_;
    bool regular_ = false;
};

// Reads a ROM image once. A pipe or other stream is read to its end; a regular file
// to the size it had when opened. Images of 2 GiB or more are refused.
LoadedImage loadImage(const std::string& path);
LoadedImage loadImage(InputFile& file);

}  // namespace romdig
