// A whole decompressed image: every compressed row of the file table decoded in place,
// laid out by virtual address, the way decompilation projects lay it out.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "discovery.h"
#include "image.h"

namespace romdig {

struct LayoutTable {
    std::uint32_t offset = 0;  // of its first row
    std::vector<FileTableRow> rows;
    std::size_t compressedRows = 0;
    std::size_t absentRows = 0;
};

// Rows with both stored words FFFFFFFF: resources with no bytes in the image.
bool isAbsentRow(const FileTableRow& row);
bool isCompressedRow(const FileTableRow& row);

// The table of a big-endian image: the row the extraction's search finds (from the name
// database on, or from 0 without one), with the row before it when that one maps the
// header and boot code (first, third and fourth words 0), read up to the first all-zero
// row or the end of the image. Nothing when the search finds no row.
std::optional<LayoutTable> findLayoutTable(Bytes image);

// The largest image decompressImage makes: the cartridge address space.
inline constexpr std::uint64_t maxDecompressedSize = 0x10000000;

struct DecompressedImage {
    std::vector<std::uint8_t> bytes;  // big endian; header checksum not yet recomputed
    // Set when a row could not be laid out; `bytes` is then incomplete.
    std::optional<std::size_t> damagedRow;
    std::string damage;
};

// Told, as the layout goes on, how much of the output is final: bytes[0, finalBytes)
// will not change again, and finalBytes == bytes.size() once the whole output is.
// It may still change bytes of the final part itself (the header checksum, say).
using FinalPrefixObserver = std::function<void(std::span<std::uint8_t> bytes, std::size_t finalBytes)>;

// Lays out `image` (big endian) by `table`. The end is the last row's end address (or
// any writing row's, when larger) rounded up to 16 KiB, FF from its 4 KiB rounding on.
// An image with no compressed row keeps its own bytes and length, padded as above.
// An end beyond `maxSize` is damage of the row that asks for it.
// `observer`, when given, follows the final part of the output as it grows.
DecompressedImage decompressImage(Bytes image, const LayoutTable& table, std::uint64_t maxSize = maxDecompressedSize,
                                  const FinalPrefixObserver& observer = {});

}  // namespace romdig
