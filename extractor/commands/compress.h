// romdig compress: a decompressed image back to the cartridge layout, chosen rows as Yaz0 blocks.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "cic_choice.h"
#include "progress.h"

namespace romdig {

struct CompressOptions {
    std::string image{};
    std::optional<std::string> output{};  // default: defaultCompressedName(image)
    // Exactly one of the two says which rows to compress.
    std::optional<std::string> like{};  // an image whose compressed rows to copy
    std::optional<std::string> rows{};  // an index list such as "0-1,3,5-9"
    CicChoice cic = CicChoice::automatic;
    unsigned threads = 0;  // 0: one per core
    bool force = false;    // replace an existing output
    bool md5 = false;      // print the MD5 beside the SHA-1
    std::optional<CellStyle> progressBar{};  // draw one on `out` while encoding (on a terminal)
};

// Beside the image, its extension (and a ".decompressed" before it) replaced:
// "roms/game.decompressed.z64" gives "roms/game.compressed.z64". An image that is no
// regular file gets it in the current folder: "/dev/stdin" gives "stdin.compressed.z64".
std::string defaultCompressedName(const std::string& image, bool besideImage = true);

// 0: written; 1: a row cannot be laid out, nothing written; 2: nothing done (unreadable
// image, unknown byte order, no file table, bad row choice, existing output without
// force, an output that is no regular file, write failure).
int runCompress(const CompressOptions& options, std::ostream& out, std::ostream& err);

}  // namespace romdig
