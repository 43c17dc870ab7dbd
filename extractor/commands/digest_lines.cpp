/*
 * Prints the boot code and checksum line and then the hash lines for an image a command wrote.
 */
#include "digest_lines.h"

#include <ostream>

#include "command_image.h"

namespace romdig {

void printChecksumLine(std::ostream& out, std::optional<CicKind> kind, Bytes image, std::string_view how) {
    out << "Boot code: " << (kind ? cicKindName(*kind) : std::string_view("unknown")) << ", checksum ";
    // Without stored checksum words the line ends in "none" and `how` is not printed.
    if (const auto stored = storedHeaderChecksum(image))
        out << wordHex(stored->first) << " " << wordHex(stored->second) << " (" << how << ")\n";
    else
        out << "none\n";
}

void printDigestLines(std::ostream& out, const ImageDigests& digests) {
    // An empty MD5 string means it was not computed, so its line is left out.
    if (!digests.md5.empty()) out << "MD5:   " << digests.md5 << "\n";
    out << "SHA-1: " << digests.sha1 << "\n";
}

}  // namespace romdig
