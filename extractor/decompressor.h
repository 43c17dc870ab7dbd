// A whole decompressed image: every compressed row of the file table decoded in place,
// laid out by virtual address, the way decompilation projects lay it out.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "byte_buffer.h"
#include "discovery.h"
#include "image.h"

namespace romdig {

struct LayoutTable {
    std::uint32_t offset = 0;  // of its first row
    std::vector<FileTableRow> rows;
    std::size_t compressedRows = 0;
    std::size_t absentRows = 0;
    bool operator==(const LayoutTable&) const = default;
};

// Rows with both stored words FFFFFFFF: resources with no bytes in the image.
bool isAbsentRow(const FileTableRow& row);
bool isCompressedRow(const FileTableRow& row);

// "row 3 (00001000-00002000)": a row as messages name it, by index and virtual range.
std::string rowText(const LayoutTable& table, std::size_t index);

// The table of a big-endian image: the row the extraction's search finds (from the name
// database on, or from 0 without one), with the row before it when that one maps the
// header and boot code (first, third and fourth words 0), read up to the first all-zero
// row or the end of the image. Nothing when the search finds no row.
std::optional<LayoutTable> findLayoutTable(Bytes image);

// The table decompressImage writes: at the same offset, each row mapping its bytes
// where they now stand, then an all-zero row. Unchanged when no row is compressed,
// since then no bytes move.
LayoutTable rewrittenTable(const LayoutTable& table);

// Where the rewritten table lies: its rows and the all-zero row after them.
std::uint64_t tableEnd(const LayoutTable& table);

// Nothing when findLayoutTable reads `written` back from `output`; otherwise what it
// reads instead, as a message.
std::optional<std::string> checkTableReadsBack(Bytes output, const LayoutTable& written);

// The largest image decompressImage makes: the cartridge address space.
inline constexpr std::uint64_t maxDecompressedSize = 0x10000000;

// Told, as the layout goes on, how much of the output is final: bytes[0, finalBytes)
// will not change again, and finalBytes == bytes.size() once the whole output is.
// It may still change bytes of the final part itself (the header checksum, say).
using FinalPrefixObserver = std::function<void(std::span<std::uint8_t> bytes, std::size_t finalBytes)>;

struct LayoutOptions {
    std::uint64_t maxSize = maxDecompressedSize;  // an end beyond it is damage
    // Carry over the image's bytes that no row covers in front of the first compressed
    // row's stored bytes, and, with no compressed row, those the padding would replace.
    bool keepUncovered = false;
    // The order the image was stored in, before it was turned big endian: a row's
    // bytes are taken as the extraction exports them.
    ByteOrder storedOrder = ByteOrder::bigEndian;
    FinalPrefixObserver observer{};  // follows the final part of the output as it grows
};

struct DecompressedImage {
    ByteBuffer bytes;  // big endian; header checksum not yet recomputed
    // Why the image could not be laid out, empty when it was; `bytes` is then incomplete.
    std::string damage;
    std::optional<std::size_t> damagedRow;  // the row at fault, when one is
    // Non-zero bytes of the image that no row covers and that the output does not
    // carry over (see keepUncovered), and the offset of the first.
    std::uint64_t droppedBytes = 0;
    std::uint64_t firstDropped = 0;

    bool failed() const { return !damage.empty(); }
};

// Lays out `image` (big endian) by `table`: each row's decoded bytes at its address, the
// last row to cover a byte winning; the table rewritten at its offset. The end is the
// last row's end address (or any writing row's, when larger, or the table's end) rounded
// up to 16 KiB, FF from the rows' end rounded up to 4 KiB on. Bytes no row covers are 0.
// Rows that store the same bytes are decoded once, and no byte is copied twice.
// An image with no compressed row keeps its own bytes and length, padded as above.
// Fails when a row is damaged, when a row other than a plain one holding the whole
// table writes over the table's place, or when the end lies beyond the largest image.
DecompressedImage decompressImage(Bytes image, const LayoutTable& table, const LayoutOptions& options = {});

}  // namespace romdig
