/*
 * Loads an image once for a command, keeps its file identity and whether it is a regular file, and
 * detects its byte order. A big-endian copy is made only when the stored order differs, so
 * bigEndian() is either that copy or the stored bytes themselves. Commands call releaseStored once
 * they read only the big-endian view. Also holds the shared error prefix, the output refusal check
 * and the unknown boot code message.
 */
#include "command_image.h"

#include <ostream>

#include "atomic_file.h"
#include "platform/path_files.h"

namespace romdig {

std::optional<CommandImage> CommandImage::open(const std::string& path, std::ostream& err) {
    CommandImage image;
    image.stored_ = loadImage(path);
    // Each failing load status prints its own reason and yields nothing, so callers only return.
    switch (image.stored_.status()) {
    case ImageStatus::ok:
        break;
    case ImageStatus::tooLarge:
        printError(err, path + " is too large to be a ROM image.");
        return std::nullopt;
    case ImageStatus::shrank:
        printError(err, "cannot read " + path + ": it grew shorter while it was read; another program is changing it.");
        return std::nullopt;
    case ImageStatus::cannotOpen:
        printError(err, "cannot read " + path + ": no such file, not readable, or a directory.");
        return std::nullopt;
    }
    image.id_ = image.stored_.id();
    image.regular_ = image.stored_.isRegularFile();
    // An unknown order leaves order_ empty and makes no copy, so bigEndian() hands back the stored
    // bytes unchanged.
    image.order_ = detectByteOrder(image.stored());
    if (image.order_ && *image.order_ != ByteOrder::bigEndian) {
        image.converted_.assign(image.stored().begin(), image.stored().end());
        toBigEndian(image.converted_, *image.order_);
    }
    return image;
}

void CommandImage::releaseStored() {
    // Without a converted copy the stored bytes are the big-endian view, so they are dropped only
    // when a copy exists.
    if (!converted_.empty()) stored_ = LoadedImage();
}

std::string_view byteOrderName(std::optional<ByteOrder> order) {
    if (!order) return "unknown";
    switch (*order) {
    case ByteOrder::bigEndian: return "big endian (z64)";
    case ByteOrder::pairSwapped: return "pair-swapped (v64)";
    case ByteOrder::wordSwapped: return "word-swapped (n64)";
    }
    return "unknown";
}

void printError(std::ostream& err, std::string_view text) { err << "romdig: " << text << "\n"; }

bool outputRefused(const CommandImage& image, const std::string& output, bool force, std::ostream& err) {
    // Comparing file identities catches the input under another name or link; checkOutput alone
    // would let force replace the very file being read.
    if (fileIdOf(output) == image.id()) {
        printError(err, output + " is the image itself; choose another output with -o.");
        return true;
    }
    if (const OutputCheck check = checkOutput(output, force); check != OutputCheck::usable) {
        printError(err, outputRefusalText(output, check));
        return true;
    }
    return false;
}

std::string unknownBootCodeText(Bytes bigEndianImage) {
    const auto crc = bootCodeCrc(bigEndianImage);
    // The CRC may be absent, shown as "none".
    return "the boot code (CRC-32 " + (crc ? lowerHex8(*crc) : std::string("none")) +
           ") is of no known kind; name its kind with --cic 6101|6102|6103|6105|6106.";
}

}  // namespace romdig
