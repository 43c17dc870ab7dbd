// Resource lists read from text: one resource a line, "NAME CONTENTS [z|zN]".
//   CONTENTS  the bytes in hex ("15000000"), or @SIZE[:SEED] for seeded sample contents
//   z, zN     stored Yaz0-compressed, in one block or in N blocks
// Blank lines and text from '#' on are ignored.
#pragma once

#include <istream>
#include <stdexcept>
#include <vector>

#include "sample_rom.h"

namespace romgen {

struct ManifestError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws ManifestError naming the line at fault.
std::vector<Resource> readManifest(std::istream& in);

}  // namespace romgen
