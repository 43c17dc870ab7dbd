#include "digest_lines.h"

#include <ostream>

namespace romdig {

void printDigestLines(std::ostream& out, const ImageDigests& digests) {
    if (!digests.md5.empty()) out << "MD5:   " << digests.md5 << "\n";
    out << "SHA-1: " << digests.sha1 << "\n";
}

}  // namespace romdig
