#include "fixcrc.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <ostream>

#include "command_image.h"
#include "platform/path_files.h"

namespace romdig {
namespace {

std::string wordsText(const HeaderChecksum& words) { return upperHex8(words.first) + " " + upperHex8(words.second); }

}  // namespace

int runFixcrc(const FixcrcOptions& options, std::ostream& out, std::ostream& err) {
    if (!options.check && isSymbolicLink(options.image)) {
        printError(err, options.image + " is a symbolic link; run fixcrc on the file it points to. Nothing written.");
        return 2;
    }
    auto image = CommandImage::open(options.image, err);
    if (!image) return 2;
    if (!image->order()) {
        printError(err, options.image + " is not a ROM image in any known byte order; nothing written.");
        return 2;
    }
    const Bytes bigEndian = image->bigEndian();
    if (bigEndian.size() < checksumEnd) {
        printError(err, options.image + " is shorter than 0x101000 bytes and holds no checksummed megabyte; nothing written.");
        return 2;
    }
    const auto kind = resolveCicKind(options.cic, bigEndian);
    if (!kind) {
        printError(err, unknownBootCodeText(bigEndian) + " Nothing written.");
        return 2;
    }
    const HeaderChecksum computed = *computeHeaderChecksum(bigEndian, *kind);
    const HeaderChecksum stored = *storedHeaderChecksum(bigEndian);
    out << "Boot code: " << cicKindName(*kind) << "\n";
    out << "Stored:    " << wordsText(stored) << "\n";
    out << "Computed:  " << wordsText(computed) << "\n";

    if (options.check) {
        out << (stored == computed ? "The checksum matches.\n" : "The checksum differs.\n");
        return stored == computed ? 0 : 1;
    }
    if (stored == computed) {
        out << "The checksum is already correct; nothing written.\n";
        return 0;
    }

    // The two words in the image's own order: each order is its own inverse, and 0x10
    // starts a pair and a word in every order.
    std::array<std::uint8_t, 8> words{};
    writeBigEndian32(words.data(), computed.first);
    writeBigEndian32(words.data() + 4, computed.second);
    toBigEndian(words, *image->order());

    // Eight bytes inside the first sector, written with one write and flushed: the
    // image keeps its links, owner and permissions, and a failed write changes nothing.
    const Bytes previous = image->stored().subspan(checksumOffset, words.size());
    if (const int error = writeInPlace(options.image, checksumOffset, words, previous, image->id())) {
        const std::string why = error == EACCES ? "it is read-only"
                                : error == notTheExpectedFile ? "it was replaced while being read"
                                                  : std::strerror(error);
        printError(err, "cannot write " + options.image + ": " + why + "; the image is unchanged.");
        return 2;
    }
    out << "Checksum written.\n";
    return 0;
}

}  // namespace romdig
