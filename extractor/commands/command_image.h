// What romdig's commands share: the image read once, seen as
// stored and as big endian, and the small texts they print alike.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checksum.h"
#include "files.h"
#include "image.h"

namespace romdig {

class CommandImage {
public:
    // Reads `path`; prints why to `err` and returns nothing when it cannot be read.
    static std::optional<CommandImage> open(const std::string& path, std::ostream& err);

    Bytes stored() const { return stored_.bytes(); }
    // Nothing when the first word is none of the three orders.
    std::optional<ByteOrder> order() const { return order_; }
    // The bytes in big-endian order: the stored ones when they are, otherwise a copy.
    // An image of unknown order is taken as stored.
    Bytes bigEndian() const { return converted_.empty() ? stored() : Bytes(converted_); }
    // The file it was read from, and whether that is a regular file (not a pipe or
    // a device).
    FileId id() const { return id_; }
    bool isRegularFile() const { return regular_; }
    // Gives back the stored bytes once only the big-endian ones are needed.
    void releaseStored();

private:
    LoadedImage stored_;
    std::optional<ByteOrder> order_;
    std::vector<std::uint8_t> converted_;
    FileId id_;
    bool regular_ = false;
};

// "big endian (z64)", "pair-swapped (v64)", "word-swapped (n64)", or "unknown".
std::string_view byteOrderName(std::optional<ByteOrder> order);

// "romdig: " and the text, on a line of its own.
void printError(std::ostream& err, std::string_view text);

// Refuses, with the reason printed to `err`, an output that is the image itself or
// that checkOutput refuses (a file there without `force`, or no regular file).
bool outputRefused(const CommandImage& image, const std::string& output, bool force, std::ostream& err);

// The message for a boot code of no known kind, naming --cic.
std::string unknownBootCodeText(Bytes bigEndianImage);

}  // namespace romdig
