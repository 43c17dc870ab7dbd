#include "pack.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <thread>

#include "atomic_file.h"
#include "command_image.h"
#include "decompressor.h"
#include "digest.h"
#include "discovery.h"
#include "image_report.h"
#include "layout/pack_layout.h"
#include "naming.h"
#include "pack_rows.h"
#include "platform/path_files.h"
#include "tablefile.h"

namespace romdig {
namespace {

constexpr std::uint64_t headerAndBootCode = 0x1000;
constexpr std::uint64_t maxImageSize = 0x7FFFFFFF;  // the reader refuses images of 2 GiB and more
constexpr int defaultNameAttempts = 100;

enum class NamesChoice { names, addresses, foreignTable };

// The choice the extraction that made the folder took: its table file tells, when the
// folder holds it; otherwise names are used when the counts match, and else whichever
// choice finds more of the rows' files.
NamesChoice chooseNames(const PackSource& source, const OutputFolder& folder, const std::string& tableName) {
    const RowNames withNames{source.rowNames.names, true}, withoutNames{source.rowNames.names, false};
    if (const auto entry = folder.find(tableName)) {
        const auto named = tableFileBytes(withNames, source.table);
        const auto unnamed = tableFileBytes(withoutNames, source.table);
        const auto bytes = folder.read(tableName, std::max(named.size(), unnamed.size()) + 1, entry->id);
        if (bytes && *bytes == named) return NamesChoice::names;
        if (bytes && *bytes == unnamed) return NamesChoice::addresses;
        return NamesChoice::foreignTable;
    }
    if (source.rowNames.names.size() == source.table.size()) return NamesChoice::names;
    const PackSource named{source.image, source.order, source.table, withNames};
    const PackSource unnamed{source.image, source.order, source.table, withoutNames};
    return countRowFiles(named, folder) >= countRowFiles(unnamed, folder) ? NamesChoice::names : NamesChoice::addresses;
}

std::string hexOffset(std::uint64_t value) { return "0x" + upperHex8(value); }

// Why an extraction of the packed (big-endian) image would not find the table pack
// wrote there: the table as it was, with the moved rows' stored words, at its place.
std::optional<std::string> packedTableMisread(Bytes original, Bytes packed, std::uint64_t tableStart,
                                              const std::vector<PlacedRow>& placed) {
    auto expected = findLayoutTable(original);
    if (!expected || expected->offset > tableStart || (tableStart - expected->offset) % 16 != 0)
        return "the file table at " + hexOffset(tableStart) + " is not where an extraction of the packed image looks";
    const std::size_t first = (tableStart - expected->offset) / 16;
    for (const PlacedRow& row : placed) {
        if (first + row.row >= expected->rows.size()) continue;
        FileTableRow& words = expected->rows[first + row.row];
        words.storedStart = static_cast<std::uint32_t>(row.start);
        words.storedEnd = static_cast<std::uint32_t>(row.end);
    }
    return checkTableReadsBack(packed, *expected);
}

// The output under the name asked for, or under the first free default name: one
// that something else (a file, a folder) holds, also since the last look, is passed by.
AtomicWriteResult writeOutput(const PackOptions& options, bool besideImage, Bytes bytes, std::string& output) {
    const std::array<Bytes, 1> pieces{bytes};
    AtomicWriteOptions writeOptions;
    if (options.output) {
        output = *options.output;
        writeOptions.replace = options.force;
        return writeFileAtomically(output, pieces, writeOptions);
    }
    AtomicWriteResult written;
    for (int attempt = 1; attempt <= defaultNameAttempts; ++attempt) {
        output = defaultPackedName(options.image, attempt, besideImage);
        written = writeFileAtomically(output, pieces, writeOptions);
        if (written.status != AtomicWriteStatus::exists && written.status != AtomicWriteStatus::notRegular) break;
    }
    return written;
}

}  // namespace

std::string defaultPackedName(const std::string& image, int attempt, bool besideImage) {
    std::filesystem::path path = toPath(image);
    if (!besideImage) path = path.filename();
    path.replace_extension(attempt <= 1 ? ".packed.z64" : ".packed-" + std::to_string(attempt) + ".z64");
    return fromPath(path);
}

int runPack(const PackOptions& options, std::ostream& out, std::ostream& err) {
    auto image = CommandImage::open(options.image, err);
    if (!image) return 2;
    const bool imageIsRegular = image->isRegularFile();  // the default output goes beside it only then
    if (!image->order()) {
        printError(err, options.image + " is not a ROM image in any known byte order; nothing written.");
        return 2;
    }
    if (options.output && outputRefused(*image, *options.output, options.force, err)) return 2;
    const OutputFolder folder(options.folder);
    if (!folder.isOpen()) {
        printError(err, "cannot open the folder " + options.folder + "; nothing written.");
        return 2;
    }

    // The image as the extraction reads it: the same scans, in the image's own order.
    const ByteOrder order = *image->order();
    const Bytes stored = image->stored();
    const NameDatabase database = findNameDatabase(stored, order);
    const auto tableStart = findFileTable(stored, order, database.position);
    const FileTable table = tableStart ? readFileTable(stored, order, *tableStart) : FileTable{};
    if (table.size() == 0) {
        printError(err, "no file table found in " + options.image + "; nothing written.");
        return 2;
    }
    PackSource source{stored, order, table, RowNames{database.names, true}};
    const std::string tableName = tableFileName(splitPath(options.image).second);
    switch (chooseNames(source, folder, tableName)) {
    case NamesChoice::names:
        break;
    case NamesChoice::addresses:
        source.rowNames.useNames = false;
        break;
    case NamesChoice::foreignTable:
        printError(err, options.folder + "/" + tableName + " lists other rows than the file table of " + options.image +
                            ": the folder was extracted from another image. Nothing written.");
        return 1;
    }

    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    FolderChanges changes = readFolderChanges(source, folder, options.folder, threads);
    for (const std::string& warning : changes.warnings) printError(err, "warning: " + warning);
    if (!changes.errors.empty()) {
        for (const std::string& error : changes.errors) printError(err, error);
        printError(err, "nothing written.");
        return 1;
    }

    // Where the changed compressed rows go; plain rows keep their place and length.
    // A row cut off by the end of the image still holds the bytes it has.
    std::vector<std::optional<ByteRange>> rows(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::uint64_t start = table.colRealAddress[i];
        const std::uint64_t end = std::min<std::uint64_t>(start + table.colRealLength[i], stored.size());
        if (!hasNoStoredBytes(table, i) && start < stored.size()) rows[i] = ByteRange{start, end};
    }
    std::vector<ByteRange> fixed{{0, headerAndBootCode}};
    // The table, the row before it (the header's, in a cartridge) and its closing row.
    const ByteRange tablePlace{*tableStart >= 16 ? *tableStart - 16 : 0, *tableStart + 16 * (table.size() + 1)};
    // The table search runs from the name database on: no row may move in between.
    if (database.found && database.position < tablePlace.start) {
        fixed.push_back({database.position, tablePlace.end});
    } else {
        if (database.found) fixed.push_back({database.position, std::uint64_t{database.end} + 1});
        fixed.push_back(tablePlace);
    }
    std::vector<RowResize> resizes;
    for (const RowChange& change : changes.changes) {
        if (change.compressed) resizes.push_back({change.row, change.stored.size(), true});
    }
    const PackLayout layout = placeRows(rows, fixed, resizes, stored.size());
    if (layout.size > maxImageSize) {
        printError(err, "the packed image would reach 2 GiB; nothing written.");
        return 1;
    }

    // An untouched folder gives the image back as it is: its big-endian bytes are
    // written straight from the image, its checksum words included.
    std::vector<std::uint8_t> rebuilt;
    std::ostringstream lines;
    std::size_t moved = 0;
    std::string checksumText = "kept";
    const Bytes bigEndian = image->bigEndian();
    std::optional<CicKind> kind;
    if (changes.changes.empty()) {
        kind = resolveCicKind(options.cic, bigEndian);
    } else {
        rebuilt.reserve(layout.size);
        rebuilt.assign(bigEndian.begin(), bigEndian.end());
        rebuilt.resize(layout.size);
        fillPadding(rebuilt, bigEndian.size(), detectPadding(bigEndian));
        auto placed = layout.placed.begin();
        for (RowChange& change : changes.changes) {
            const std::size_t i = change.row;
            lines << change.fileName << ": " << table.colRealLength[i] << " -> ";
            if (!change.compressed) {
                putStoredBytes(rebuilt, table.colRealAddress[i], change.stored, order);
                lines << change.stored.size() << " bytes, in place at " << hexOffset(table.colRealAddress[i]) << "\n";
                continue;
            }
            // The rounding up to 16 is filled with zeros.
            change.stored.resize(placed->end - placed->start, 0);
            putStoredBytes(rebuilt, placed->start, change.stored, order);
            lines << (placed->end - placed->start) << " bytes, " << (placed->moved ? "moved to " : "in place at ")
                  << hexOffset(placed->start) << "\n";
            moved += placed->moved ? 1 : 0;
            ++placed;
        }
        // The table words last: a changed plain row that holds the table (a cartridge's
        // own table row) must not put back the old ones.
        for (const PlacedRow& row : layout.placed) {
            const std::uint64_t at = *tableStart + 16 * std::uint64_t{row.row};
            writeBigEndian32(rebuilt.data() + at + 8, static_cast<std::uint32_t>(row.start));
            writeBigEndian32(rebuilt.data() + at + 12, static_cast<std::uint32_t>(row.end));
        }
        if (const auto misread = packedTableMisread(bigEndian, rebuilt, *tableStart, layout.placed)) {
            printError(err, *misread + "; nothing written.");
            return 1;
        }
        image.reset();  // the bytes are all in the output now

        kind = resolveCicKind(options.cic, rebuilt);
        if (kind && recomputeHeaderChecksum(rebuilt, *kind))
            checksumText = "recomputed";
        else
            printError(err, keptChecksumWarning(rebuilt));
    }
    const Bytes bytes = changes.changes.empty() ? bigEndian : Bytes(rebuilt);

    // The hashes are taken on threads of their own while the bytes are written.
    StreamingDigests digests(writtenImageDigests(options.md5));
    digests.advance(bytes);
    std::string output;
    const AtomicWriteResult written = writeOutput(options, imageIsRegular, bytes, output);
    if (const auto why = unwrittenOutputText(output, written)) {
        printError(err, *why);
        return 2;
    }

    out << lines.str();
    out << "Rows changed: " << changes.changes.size() << ", moved: " << moved << "\n";
    out << "Wrote " << output << ": " << bytes.size() << " bytes\n";
    printChecksumLine(out, kind, bytes, checksumText);
    printDigestLines(out, digests.finish());
    return 0;
}

}  // namespace romdig
