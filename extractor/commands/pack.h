// romdig pack: an extracted folder put back into its image, moving only what grew.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "cic_choice.h"

namespace romdig {

struct PackOptions {
    std::string image{};
    std::string folder{};
    std::optional<std::string> output{};  // default: the first free defaultPackedName(image, n)
    CicChoice cic = CicChoice::automatic;
    bool force = false;  // replace an existing output
    bool md5 = false;    // print the MD5 too, before the SHA-1
};

// The image's name, its extension replaced: "roms/game.v64" gives "roms/game.packed.z64"
// for attempt 1, "roms/game.packed-2.z64" for attempt 2, and so on. Beside the image
// when it is a regular file, otherwise (a pipe, a device) in the current folder.
std::string defaultPackedName(const std::string& image, int attempt, bool besideImage = true);

// 0: written; 1: a file of the folder cannot be packed (missing, too long, unreadable, a
// link or not a regular file, a changed row of several blocks) or the folder's table file
// belongs to another image, nothing written; 2: nothing done (unreadable image, unknown
// byte order, no file table, unusable folder, existing output without force, an output that
// is not a regular file, write failure).
int runPack(const PackOptions& options, std::ostream& out, std::ostream& err);

}  // namespace romdig
