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
#include "digest.h"
#include "image_report.h"
#include "discovery.h"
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

// Writes a table word where the table scan of an image stored in `order` reads it.
void putTableWord(std::span<std::uint8_t> view, std::uint64_t at, std::uint32_t value, ByteOrder order) {
    std::array<std::uint8_t, 4> word{};
    writeBigEndian32(word.data(), value);
    if (order == ByteOrder::pairSwapped) {
        // The scan swaps the pairs of the four bytes it reads, counted from the row.
        std::swap(word[0], word[1]);
        std::swap(word[2], word[3]);
        putStoredBytes(view, at, word, order);
        return;
    }
    putStoredBytes(view, at, word, ByteOrder::bigEndian);  // the others read the big-endian view
}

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

std::string hexOffset(std::uint64_t value) { return "0x" + upperHex8(static_cast<std::uint32_t>(value)); }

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
    std::vector<std::optional<ByteRange>> rows(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::uint64_t start = table.colRealAddress[i];
        const std::uint64_t end = start + table.colRealLength[i];
        if (!hasNoStoredBytes(table, i) && end <= stored.size()) rows[i] = ByteRange{start, end};
    }
    std::vector<ByteRange> fixed{{0, headerAndBootCode}};
    if (database.found) fixed.push_back({database.position, std::uint64_t{database.end} + 1});
    // The table, the row before it (the header's, in a cartridge) and its closing row.
    fixed.push_back({*tableStart >= 16 ? *tableStart - 16 : 0, *tableStart + 16 * (table.size() + 1)});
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
            const std::uint64_t row = *tableStart + 16 * std::uint64_t{i};
            putTableWord(rebuilt, row + 8, static_cast<std::uint32_t>(placed->start), order);
            putTableWord(rebuilt, row + 12, static_cast<std::uint32_t>(placed->end), order);
            lines << (placed->end - placed->start) << " bytes, " << (placed->moved ? "moved to " : "in place at ")
                  << hexOffset(placed->start) << "\n";
            moved += placed->moved ? 1 : 0;
            ++placed;
        }
        image.reset();  // the bytes are all in the output now

        kind = resolveCicKind(options.cic, rebuilt);
        if (kind && recomputeHeaderChecksum(rebuilt, *kind))
            checksumText = "recomputed";
        else
            printError(err, keptChecksumWarning(rebuilt));
    }
    const Bytes bytes = image ? bigEndian : Bytes(rebuilt);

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
