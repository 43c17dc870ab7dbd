/*
 * Formats the report shared by the commands that write an image: the file table summary, the
 * warning for kept checksum words, the boot code and checksum line, and the hash lines.
 */
#include "image_report.h"

#include <ostream>

#include "command_image.h"

namespace romdig {

void printTableLine(std::ostream& out, const LayoutTable& table, std::size_t compressedRows) {
    // `compressedRows` is passed in, so a caller can report the rows it compressed rather than the
    // table's own count.
    out << "File table at 0x" << upperHex8(table.offset) << ": " << table.rows.size() << " rows, " << compressedRows
        << " compressed, " << table.absentRows << " without data\n";
}

std::string keptChecksumWarning(Bytes image) {
    // Too short an output gets its own text before any boot code question, since the checksum
    // could not be computed there for any kind.
    if (image.size() < checksumEnd) return "warning: the output is shorter than 0x101000 bytes; its checksum words are kept.";
    return "warning: " + unknownBootCodeText(image) + " The checksum words are kept.";
}

void printChecksumLine(std::ostream& out, std::optional<CicKind> kind, Bytes image, std::string_view how) {
    out << "Boot code: " << (kind ? cicKindName(*kind) : std::string_view("unknown")) << ", checksum ";
    // Without stored checksum words the line ends in "none" and `how` is not printed.
    if (const auto stored = storedHeaderChecksum(image))
        out << upperHex8(stored->first) << " " << upperHex8(stored->second) << " (" << how << ")\n";
    else
        out << "none\n";
}

void printDigestLines(std::ostream& out, const ImageDigests& digests) {
    // An empty MD5 string means it was not computed, so its line is left out.
    if (!digests.md5.empty()) out << "MD5:   " << digests.md5 << "\n";
    out << "SHA-1: " << digests.sha1 << "\n";
}

}  // namespace romdig
