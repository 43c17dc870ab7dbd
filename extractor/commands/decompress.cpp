#include "decompress.h"

#include <filesystem>
#include <optional>
#include <span>
#include <ostream>

#include "atomic_file.h"
#include "command_image.h"
#include "decompressor.h"
#include "digest.h"
#include "image_report.h"
#include "platform/path_files.h"

namespace romdig {
namespace {

std::string failureText(const LayoutTable& table, const DecompressedImage& result) {
    return (result.damagedRow ? rowText(table, *result.damagedRow) + ": " : std::string()) + result.damage;
}

}  // namespace

std::string defaultDecompressedName(const std::string& image, bool besideImage) {
    std::filesystem::path path = toPath(image);
    if (!besideImage) path = path.filename();
    path.replace_extension(".decompressed.z64");
    return fromPath(path);
}

int runDecompress(const DecompressOptions& options, std::ostream& out, std::ostream& err) {
    auto image = CommandImage::open(options.image, err);
    if (!image) return 2;
    const std::string output =
        options.output.value_or(defaultDecompressedName(options.image, image->isRegularFile()));
    if (!image->order()) {
        printError(err, options.image + " is not a ROM image in any known byte order; nothing written.");
        return 2;
    }
    if (outputRefused(*image, output, options.force, err)) return 2;
    const ByteOrder storedOrder = *image->order();
    image->releaseStored();  // from here on only the big-endian bytes are read
    const Bytes source = image->bigEndian();

    const auto table = findLayoutTable(source);
    if (!table) {
        printError(err, "no file table found in " + options.image + "; nothing written.");
        return 2;
    }
    // The header checksum is settled as soon as the bytes it covers are final, and the
    // hashes follow the finished part of the output while the rest is decoded. The
    // output outlives the hashing threads, which stop when `digests` goes.
    DecompressedImage result;
    StreamingDigests digests(writtenImageDigests(options.md5));
    std::optional<CicKind> kind;
    bool checksumSettled = false;
    std::string checksumText = "kept";
    constexpr std::size_t hashStep = 4u << 20;
    std::size_t hashedUpTo = 0;
    LayoutOptions layout;
    layout.keepUncovered = options.keepUncovered;
    layout.storedOrder = storedOrder;
    layout.observer = [&](std::span<std::uint8_t> bytes, std::size_t finalBytes) {
        if (!checksumSettled && (finalBytes >= checksumEnd || finalBytes == bytes.size())) {
            kind = resolveCicKind(options.cic, bytes);
            if (kind && recomputeHeaderChecksum(bytes, *kind)) checksumText = "recomputed";
            checksumSettled = true;
        }
        // Wake the hashing threads for a few megabytes at a time, not for every row.
        if (checksumSettled && (finalBytes >= hashedUpTo + hashStep || finalBytes == bytes.size())) {
            digests.advance(Bytes(bytes.data(), finalBytes));
            hashedUpTo = finalBytes;
        }
    };
    result = decompressImage(source, *table, layout);
    if (result.failed()) {
        printError(err, failureText(*table, result) + "; nothing written.");
        return 1;
    }
    const ByteBuffer& bytes = result.bytes;
    // The output is only good when an extraction finds in it the table written there.
    if (const auto misread = checkTableReadsBack(bytes, rewrittenTable(*table))) {
        printError(err, *misread + "; nothing written.");
        return 1;
    }
    if (result.droppedBytes > 0) {
        printError(err, "warning: " + std::to_string(result.droppedBytes) + " non-zero bytes that no row covers, from 0x" +
                            upperHex8(static_cast<std::uint32_t>(result.firstDropped)) +
                            ", are left out; --keep-uncovered carries them over.");
    }
    if (checksumText != "recomputed") printError(err, keptChecksumWarning(bytes));

    if (!writeOutputFile(output, bytes, options.force, err)) return 2;

    const ImageDigests hashes = digests.finish();
    printTableLine(out, *table, table->compressedRows);
    out << "Wrote " << output << ": " << bytes.size() << " bytes\n";
    printChecksumLine(out, kind, bytes, checksumText);
    printDigestLines(out, hashes);
    return 0;
}

}  // namespace romdig
