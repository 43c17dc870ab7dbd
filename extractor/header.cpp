/*
 * Pulls title, game code, region and revision out of an image's 64-byte header, and names region
 * codes. readHeaderFields indexes the image directly, so it expects big-endian bytes, and passes
 * each byte through shown.
 */
#include "header.h"

namespace romdig {
namespace {

constexpr std::size_t headerSize = 0x40;

// Only printable ASCII passes; any other byte, 0x7F included, becomes '?'.
char shown(std::uint8_t c) { return c >= 0x20 && c <= 0x7E ? static_cast<char>(c) : '?'; }

}  // namespace

std::optional<HeaderFields> readHeaderFields(Bytes image) {
    if (image.size() < headerSize) return std::nullopt;
    HeaderFields fields;
    std::size_t titleEnd = 0x20 + 20;
    while (titleEnd > 0x20 && (image[titleEnd - 1] == ' ' || image[titleEnd - 1] == 0)) --titleEnd;
    for (std::size_t i = 0x20; i < titleEnd; ++i) fields.title.push_back(shown(image[i]));
    for (std::size_t i = 0x3B; i <= 0x3E; ++i) fields.gameCode.push_back(shown(image[i]));
    // The same byte as the last game-code character, so region always equals gameCode[3].
    fields.region = shown(image[0x3E]);
    fields.revision = image[0x3F];
    return fields;
}

std::string_view regionName(char code) {
    switch (code) {
    case '7': return "Beta";
    case 'A': return "Asia";
    case 'B': return "Brazil";
    case 'C': return "China";
    case 'D': return "Germany";
    case 'E': return "North America";
    case 'F': return "France";
    case 'G': return "Gateway 64 (NTSC)";
    case 'H': return "Netherlands";
    case 'I': return "Italy";
    case 'J': return "Japan";
    case 'K': return "Korea";
    case 'L': return "Gateway 64 (PAL)";
    case 'N': return "Canada";
    // Three codes share the name Europe.
    case 'P':
    case 'X':
    case 'Y': return "Europe";
    case 'S': return "Spain";
    case 'U': return "Australia";
    case 'W': return "Scandinavia";
    default: return "unknown";
    }
}

}  // namespace romdig
