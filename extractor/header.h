// The fields of an image's 64-byte header that tell which game it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "image.h"

namespace romdig {

struct HeaderFields {
    std::string title;     // 0x20, 20 bytes, trailing blanks and NULs dropped; other bytes
                           // outside printable ASCII shown as '?'
    std::string gameCode;  // 0x3B-0x3E: media, two-letter id, region, each shown as above
    char region = '?';     // 0x3E
    std::uint8_t revision = 0;  // 0x3F
};

// Nothing when the image (big endian) is shorter than its header.
std::optional<HeaderFields> readHeaderFields(Bytes image);

// "North America", "Japan", ...; "unknown" for a code no known region uses.
std::string_view regionName(char code);

}  // namespace romdig
