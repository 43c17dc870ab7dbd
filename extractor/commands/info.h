// romdig info: one screen about an image, from the image alone.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "checksum.h"
#include "header.h"
#include "image.h"

namespace romdig {

struct InfoOptions {
    std::string image{};
    bool json = false;
};

struct ImageInfo {
    std::string path;
    std::optional<ByteOrder> order;
    std::uint64_t size = 0;
    std::optional<HeaderFields> header;
    std::optional<std::uint32_t> bootCodeCrc;
    std::optional<CicKind> kind;
    std::optional<HeaderChecksum> storedChecksum, computedChecksum;
    struct Table {
        std::uint32_t offset = 0;
        std::size_t rows = 0, compressedRows = 0, absentRows = 0;
    };
    std::optional<Table> table;
    struct Names {
        std::uint32_t offset = 0;
        std::size_t count = 0;
    };
    std::optional<Names> names;
    std::string md5, sha1;  // of the image as stored
};

// Everything `info` shows; `bigEndian` is `stored` in big-endian order.
ImageInfo describeImage(std::string path, Bytes stored, std::optional<ByteOrder> order, Bytes bigEndian);

void printImageInfo(const ImageInfo& info, std::ostream& out);
void printImageInfoJson(const ImageInfo& info, std::ostream& out);

// 0: shown, even when some fields are missing; 2: the image cannot be read.
int runInfo(const InfoOptions& options, std::ostream& out, std::ostream& err);

}  // namespace romdig
