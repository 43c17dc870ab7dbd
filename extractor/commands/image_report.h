// What the commands that write an image (decompress, compress, pack) report alike:
// the table line, the checksum line or the warning for
// keeping the checksum words, and the hash lines.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "checksum.h"
#include "decompressor.h"
#include "digest.h"

namespace romdig {

// "File table at 0x...: N rows, C compressed, A without data".
void printTableLine(std::ostream& out, const LayoutTable& table, std::size_t compressedRows);

// The warning for an output whose checksum words are kept: it is too short to hold
// the checksummed megabyte, or its boot code is of no known kind.
std::string keptChecksumWarning(Bytes image);

// The hashes to compute for such an image.
inline DigestChoice writtenImageDigests(bool md5) { return {.md5 = md5, .sha1 = true}; }

// "Boot code: 6102, checksum XXXXXXXX XXXXXXXX (recomputed)", or "unknown" and "none".
void printChecksumLine(std::ostream& out, std::optional<CicKind> kind, Bytes image, std::string_view how);

// "MD5:   <hex>" when it was computed, then "SHA-1: <hex>", a line each.
void printDigestLines(std::ostream& out, const ImageDigests& digests);

}  // namespace romdig
