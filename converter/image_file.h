// A whole image on disk: read into memory once, written back converted without
// ever leaving a half-converted file.
#pragma once

#include "byte_order.h"
#include "files.h"
#include "image_buffer.h"
#include "safe_write.h"

#include <cstdint>
#include <string>

namespace orderflip {

struct ImageRead {
    enum class Failure { None, Open, TooLarge, Read, NotImage };
    Failure failure = Failure::None;
    int error = 0;           // for Open and Read
    std::uint64_t size = 0;  // the file's length
    FileIdentity identity;   // which file, and which version of it, was read
    // For NotImage: the first bytes found, up to four.
    std::uint8_t firstBytes[4] = {};
    std::size_t firstCount = 0;
};

// How the image is opened: to be written back, or only to be read.
enum class ImageAccess { Update, ReadOnly };

// No cartridge comes near this; a larger file is no image.
inline constexpr std::uint64_t largestRom = std::uint64_t{1} << 30;

// Which files count as images: any (the window, which shows what it finds), or
// only those whose first word is 80 37 12 40 in one of the three orders and that
// are no larger than largestRom, checked before anything else is read.
enum class ImageCheck { Any, RomOnly };

// Reads the whole image at `path`, which must be a regular file open to writing
// (or, ReadOnly, to reading), into `image`, reusing the memory it already holds.
ImageRead readImageFile(const std::string& path, ImageBuffer& image, const ByteProgress& progress = {},
                        ImageAccess access = ImageAccess::Update, ImageCheck check = ImageCheck::Any);

// Converts the whole buffer from `from` to `to`, a few megabytes at a time.
void convertInSteps(ImageBuffer& image, ByteOrder from, ByteOrder to, const ByteProgress& progress = {});

// Turns bytes converted from `from` to `to` back, for an image of `size` bytes.
RestoreOld undoConversion(std::size_t size, ByteOrder from, ByteOrder to);

// Writes `image`, which holds the file's bytes converted from `from` to `to`, over
// the file at `path` with replaceContents: nothing changes when `expected` no
// longer describes the file, and in place the bytes already written are converted
// back after a failure.
ReplaceResult writeConvertedImage(const std::string& path, ImageBuffer& image, ByteOrder from, ByteOrder to,
                                  const FileIdentity* expected, const ByteProgress& progress = {});

}  // namespace orderflip
