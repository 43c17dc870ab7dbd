// The way back from a decompressed image to the cartridge layout that decompilation
// projects build: every row's bytes, in virtual-start order, at a running offset from
// 0 on 16-byte steps, the chosen rows as Yaz0 blocks, the file table rewritten where
// it lies, and the image padded to a multiple of 8 MiB.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "decompressor.h"

namespace romdig {

// The largest image compressImage makes: the cartridge address space.
inline constexpr std::uint64_t maxCompressedSize = 0x10000000;
// Cartridge images come in whole multiples of this.
inline constexpr std::uint64_t compressedSizeStep = 8u << 20;

// Table indices in virtual-start order; rows with equal starts keep their table order.
std::vector<std::size_t> virtualStartOrder(const LayoutTable& table);

struct CompressSettings {
    unsigned threads = 1;  // encoding threads, at least 1; the output is the same for any count
    std::uint64_t maxSize = maxCompressedSize;
    // Told how many of the bytes to encode are encoded; never called by two threads at once.
    std::function<void(std::uint64_t done, std::uint64_t total)> progress{};
};

struct CompressedImage {
    std::vector<std::uint8_t> bytes;  // big endian; the header checksum as it was
    std::vector<FileTableRow> rows;   // the rewritten table, by table index
    std::size_t compressedRows = 0;
    // Set when the image cannot be laid out; `bytes` is then empty. `failedRow` is the
    // table index of the row at fault, when one is.
    std::string failure;
    std::optional<std::size_t> failedRow;
};

// Lays out `image`, a decompressed big-endian image where every row with data lies at
// its own address, by `table`; row i becomes a Yaz0 block when `compress[i]` is set.
// Refuses (before any encoding, where it can): rows stored compressed or away from
// their address, rows past the image's end or ending before they start, rows that
// overlap, a table that lies in no row, in a compressed row or in one that would
// move, and an image larger than `settings.maxSize`.
CompressedImage compressImage(Bytes image, const LayoutTable& table, const std::vector<bool>& compress,
                              const CompressSettings& settings = {});

}  // namespace romdig
