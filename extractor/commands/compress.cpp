/*
 * Runs the compress command: checks that exactly one row selection is given, loads the image,
 * refuses an output that is the image or the --like image, finds the file table and picks the rows
 * to encode, from the --like image's compressed rows or from an index list. The rows are encoded
 * on several threads behind an optional progress bar; the result must read back its own table, the
 * header checksum is recomputed when the boot code kind is known, and only then is the file
 * written and reported. Status 2 means nothing was attempted, 1 that encoding or the read-back
 * failed.
 */
#include "compress.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <thread>

#include "atomic_file.h"
#include "command_image.h"
#include "digest.h"
#include "image_report.h"
#include "layout/compressor.h"
#include "layout/row_choice.h"
#include "platform/path_files.h"

namespace romdig {
namespace {

// Warnings past this many are summed up in one line: with 11 warnings, 8 are printed and then "3
// more".
constexpr std::size_t shownWarnings = 8;

// The table of an image given on the command line, or why there is none (status 2).
std::optional<LayoutTable> tableOf(const std::string& path, const std::string& role, std::ostream& err) {
    const auto image = CommandImage::open(path, err);
    if (!image) return std::nullopt;
    // An unknown order is refused here because bigEndian() would then hand back the stored bytes
    // unconverted.
    if (!image->order()) {
        printError(err, path + " is not a ROM image in any known byte order; nothing written.");
        return std::nullopt;
    }
    auto table = findLayoutTable(image->bigEndian());
    if (!table) printError(err, "no file table found in " + path + role + "; nothing written.");
    return table;
}

// A 50-cell bar that follows the encoding, wiped when it is done.
class EncodeProgress {
public:
    EncodeProgress(std::ostream& out, std::optional<CellStyle> style)
        : out_(out), bar_(out, style.value_or(CellStyle::hidden)), shown_(style && style != CellStyle::hidden) {}
    void update(std::uint64_t done, std::uint64_t total) {
        if (!shown_) return;
        // Maps progress onto 0 to 50 cells: 3 of 8 done gives 3 * 50 / 8 = 18; a zero total counts
        // as finished.
        bar_.update(total == 0 ? 50 : static_cast<int>(done * 50 / total));
        out_.flush();
    }
    void wipe() {
        if (!shown_) return;
        // Erasing, writing 50 spaces over the bar's cells and erasing again leaves blanks where
        // the bar was drawn.
        bar_.erase();
        out_ << std::string(50, ' ');
        bar_.erase();
        out_.flush();
    }

private:
    std::ostream& out_;
    ProgressBar bar_;
    bool shown_;
};

}  // namespace

std::string defaultCompressedName(const std::string& image, bool besideImage) {
    std::filesystem::path path = toPath(image);
    if (!besideImage) path = path.filename();
    // replace_extension() drops only the last extension, so a ".decompressed" under it is dropped
    // as well: "game.decompressed.z64" gives "game" and then "game.compressed.z64".
    path.replace_extension();
    if (path.extension() == ".decompressed") path.replace_extension();
    return fromPath(path) + ".compressed.z64";
}

int runCompress(const CompressOptions& options, std::ostream& out, std::ostream& err) {
    // Equal has_value() results mean both or neither were given; either one is refused.
    if (options.like.has_value() == options.rows.has_value()) {
        printError(err, "name the rows to compress with either --like ORIGINAL or --rows LIST; nothing written.");
        return 2;
    }
    std::optional<std::vector<RowRange>> ranges;
    if (options.rows) {
        // The list is parsed before the image is loaded, so a bad --rows fails without reading
        // anything.
        ranges = parseRowList(*options.rows);
        if (!ranges) {
            printError(err, "--rows wants row indices and ranges such as 0-1,3,5-9, not \"" + *options.rows +
                                "\"; nothing written.");
            return 2;
        }
    }
    auto image = CommandImage::open(options.image, err);
    if (!image) return 2;
    // The default name needs isRegularFile(), so it is worked out only after the image is open.
    const std::string output = options.output.value_or(defaultCompressedName(options.image, image->isRegularFile()));
    if (!image->order()) {
        printError(err, options.image + " is not a ROM image in any known byte order; nothing written.");
        return 2;
    }
    if (outputRefused(*image, output, options.force, err)) return 2;
    // The original is what the output is compared with: never replace it either.
    if (const auto original = options.like ? fileIdOf(*options.like) : std::nullopt;
        original && original == fileIdOf(output)) {
        printError(err, output + " is the image given with --like; choose another output with -o.");
        return 2;
    }
    // bigEndian() is taken after the release, so `source` is the converted copy when one exists,
    // and otherwise the stored bytes, which stay.
    image->releaseStored();  // from here on only the big-endian bytes are read
    const Bytes source = image->bigEndian();
    const auto table = findLayoutTable(source);
    if (!table) {
        printError(err, "no file table found in " + options.image + "; nothing written.");
        return 2;
    }

    RowChoice choice;
    if (options.like) {
        const auto original = tableOf(*options.like, ", the image given with --like", err);
        if (!original) return 2;
        // chooseRowsLike matches rows against the --like image's table; rows of the original with
        // no counterpart come back as warnings.
        choice = chooseRowsLike(*table, *original);
    } else {
        choice = chooseRowsByIndex(*table, *ranges);
    }
    // A non-empty error means no row choice could be made; nothing is encoded.
    if (!choice.error.empty()) {
        printError(err, choice.error + "; nothing written.");
        return 2;
    }
    for (std::size_t i = 0; i < std::min(choice.warnings.size(), shownWarnings); ++i)
        printError(err, "warning: " + choice.warnings[i] + ".");
    if (choice.warnings.size() > shownWarnings)
        printError(err, "warning: " + std::to_string(choice.warnings.size() - shownWarnings) +
                            " more of the original's compressed rows have no row in the image.");

    CompressSettings settings;
    // hardware_concurrency() may return 0, hence the floor of one thread.
    settings.threads = options.threads != 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency());
    EncodeProgress progress(out, options.progressBar);
    // The callback captures `progress` by reference; it lives until the end of this function, well
    // past compressImage.
    settings.progress = [&progress](std::uint64_t done, std::uint64_t total) { progress.update(done, total); };
    CompressedImage result = compressImage(source, *table, choice.compress, settings);
    progress.wipe();
    if (!result.failure.empty()) {
        // The failing row is named only when compressImage reports which one it was.
        const std::string where = result.failedRow ? rowText(*table, *result.failedRow) + ": " : std::string();
        printError(err, where + result.failure + "; nothing written.");
        return 1;
    }

    // The output is only good when an extraction finds in it the table written there.
    if (const auto misread = checkTableReadsBack(result.bytes, LayoutTable{table->offset, result.rows})) {
        printError(err, *misread + "; nothing written.");
        return 1;
    }
    std::vector<std::uint8_t>& bytes = result.bytes;
    // The kind is resolved on the compressed output, since its bytes are the ones the header
    // checksum covers.
    const std::optional<CicKind> kind = resolveCicKind(options.cic, bytes);
    std::string checksumText = "kept";
    // An unknown kind or a failed recompute keeps the stored words; keptChecksumWarning tells
    // whether the output was too short or its boot code unknown.
    if (kind && recomputeHeaderChecksum(bytes, *kind))
        checksumText = "recomputed";
    else
        printError(err, keptChecksumWarning(bytes));

    // writeOutputFile has printed the reason already.
    if (!writeOutputFile(output, bytes, options.force, err)) return 2;

    printTableLine(out, *table, result.compressedRows);
    out << "Wrote " << output << ": " << bytes.size() << " bytes\n";
    printChecksumLine(out, kind, bytes, checksumText);
    // The hashes are taken over the final bytes, after the checksum words were changed.
    printDigestLines(out, digestImage(bytes, writtenImageDigests(options.md5)));
    return 0;
}

}  // namespace romdig
