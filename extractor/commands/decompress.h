// romdig decompress: one big-endian image with every compressed row decoded in place.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "cic_choice.h"

namespace romdig {

struct DecompressOptions {
    std::string image{};
    std::optional<std::string> output{};  // default: defaultDecompressedName(image)
    CicChoice cic = CicChoice::automatic;
    bool force = false;                 // replace an existing output
    bool keepUncovered = false;         // carry over bytes no row covers instead of zeros or padding
    bool md5 = false;                   // print the MD5 beside the SHA-1
};

// Beside the image, its extension replaced: "roms/game.n64" gives "roms/game.decompressed.z64".
// An image that is no regular file (a pipe, /dev/stdin) gets it in the current folder:
// "/dev/stdin" gives "stdin.decompressed.z64".
std::string defaultDecompressedName(const std::string& image, bool besideImage = true);

// 0: written; 1: a row is damaged or the table would not read back from the output,
// nothing written; 2: nothing done (unreadable image, unknown byte order, no file table,
// existing output without force, an output that is no regular file, write failure).
int runDecompress(const DecompressOptions& options, std::ostream& out, std::ostream& err);

}  // namespace romdig
