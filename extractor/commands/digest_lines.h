// The hash lines a command prints for an image it wrote: SHA-1 always, MD5 before it
// when asked for (--md5).
#pragma once

#include <iosfwd>

#include <optional>
#include <string_view>

#include "checksum.h"
#include "digest.h"

namespace romdig {

// The hashes to compute for such an image.
inline DigestChoice writtenImageDigests(bool md5) { return {.md5 = md5, .sha1 = true}; }

// "Boot code: 6102, checksum XXXXXXXX XXXXXXXX (recomputed)", or "unknown" and "none".
void printChecksumLine(std::ostream& out, std::optional<CicKind> kind, Bytes image, std::string_view how);

// "MD5:   <hex>" when it was computed, then "SHA-1: <hex>", a line each.
void printDigestLines(std::ostream& out, const ImageDigests& digests);

}  // namespace romdig
