/*
 * Runs one extraction over one image. It loads the image, settles the byte order, finds the name
 * database and then the file table from the database's offset, and reconciles the two. It then
 * writes each table row as a file, unpacks compressed ones into block files and adds extensions to
 * unnamed ones, and finally writes the table file. RunTally gathers counts along the way, and the
 * run ends with one of the exit statuses from driver.h. The output folder is protected against the
 * image's own file, so no output can replace it.
 */
#include "driver.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "console.h"
#include "discovery.h"
#include "reconcile.h"
#include "extension.h"
#include "files.h"
#include "naming.h"
#include "tablefile.h"
#include "unpack.h"
#include "writer.h"

namespace romdig {

namespace {

// The order to read the image in; nothing when the user chose to stop, or when
// nobody may be asked about an unrecognised first word (`refused` tells which).
std::optional<ByteOrder> chooseByteOrder(Bytes image, const PresetAnswers& answers, Console& console,
                                         bool& refused) {
    // A preset order from the answers takes precedence over detection from the image.
    const std::optional<ByteOrder> order = answers.byteOrder ? answers.byteOrder : detectByteOrder(image);
    if (order) {
        switch (*order) {
        case ByteOrder::bigEndian:
            console.detail() << "Byte order is little endian.\n";
            break;
        case ByteOrder::pairSwapped:
            console.detail() << "Byte order is big endian.  Byteswapping enabled.\n";
            break;
        case ByteOrder::wordSwapped:
            console.detail() << "Byte order is word-swapped (n64).  Byteswapping enabled.\n";
            break;
        }
        return order;
    }
    if (answers.refuseUnknownOrder) {
        // The first word shown is 0 when the image is shorter than 4 bytes.
        console.err() << "Byte order not recognised from the first word "
                      << lowerHex8(image.size() >= 4 ? readBigEndian32(image.data()) : 0)
                      << ".  Give it with --order z64, v64 or n64.\n";
        refused = true;
        return std::nullopt;
    }
    console << "Bit encoding not detected.  ROM image may be invalid.\n"
               "In order to continue processing, bit order must be provided.  Please enter in\n"
               "1 for little endian (PC), 2 for big endian (N64), or 3 to quit.\n";
    // Answer 1 reads the image unswapped and 2 pair-swapped. Any other answer, 3 included, returns
    // nothing with `refused` still false, so the run ends with exitDone.
    switch (console.readInt()) {
    case 1:
        console << "Little Endian selected.  Byteswapping disabled.\n";
        return ByteOrder::bigEndian;
    case 2:
        console << "Big Endian selected.  Byteswapping enabled.\n";
        return ByteOrder::pairSwapped;
    default:
        return std::nullopt;
    }
}

// Takes an exported file's bytes in the image's byte order and writes its blocks.
// A file just written whole holds the row's stored bytes, so those are taken from
// the image in memory instead of being read back, and the blocks decoded from them
// serve the next row too when it stores the same bytes (`keep`).
UnpackResult unpackFile(const WrittenRow& written, Bytes storedBytes, StoredRange range, bool keep, ByteOrder order,
                        OutputFolder& folder, UnpackCache& cache, Console& console) {
    console.detail() << "Decompressing " << written.fileName << "...\n";
    // Only a file written whole in this run has a stored range that can key the unpack cache.
    const std::optional<StoredRange> from = written.fresh ? std::optional(range) : std::nullopt;
    std::vector<std::uint8_t> copy;
    Bytes data = storedBytes;
    // A copy is taken unless the bytes are fresh and already big-endian, or the cache already
    // holds this range. For example, a fresh file from a pair-swapped image copies the stored
    // bytes and swaps them. A kept file is read back from the folder, and a failed read gives
    // empty data.
    if ((!written.fresh || order != ByteOrder::bigEndian) && !(from && cache.holds(*from))) {
        if (written.fresh)
            copy.assign(storedBytes.begin(), storedBytes.end());
        else if (written.file)
            copy = folder.read(written.fileName, INT32_MAX, *written.file).value_or(std::vector<std::uint8_t>{});
        toBigEndian(copy, order);
        data = copy;
    }
    // `from` lets the blocks be looked up in or added to the cache; `keep` says whether they must
    // survive for the next row.
    return unpackYaz0Blocks(data, written.fileName, folder, console, &cache, from, keep);
}

// Replaces the table file through its own folder, which need not be the output folder.
bool writeTableFile(const std::string& path, Bytes bytes, FileId image) {
    const auto [folderPath, name] = splitPath(path);
    OutputFolder folder(folderPath);
    // The image is protected in this folder too, because the table file may be written outside the
    // output folder.
    folder.protect(image);
    return folder.write(name, bytes).status == WriteStatus::written;
}

// The file names the rows of a batch run have taken so far, so that two rows whose
// names map to the same file do not share it.
class NameClaims {
public:
    // `name`, or when an earlier row took it with other bytes, its collisionFileName.
    std::string nameFor(const std::string& name, Bytes image, const ResourceRow& row,
                        std::uint32_t virtualStart) const {
        const auto taken = claims_.find(name);
        // A name already claimed by a row with equal bytes is reused, so identical duplicates
        // share one file.
        if (taken == claims_.end() || sameBytes(image, taken->second, row)) return name;
        return collisionFileName(name, virtualStart);
    }
    void claim(const std::string& name, const ResourceRow& row) { claims_.emplace(name, row); }

private:
    static bool sameBytes(Bytes image, const ResourceRow& a, const ResourceRow& b) {
        const Bytes first = storedBytes(image, a);
        const Bytes second = storedBytes(image, b);
        // The raw lengths must also match, so equal stored bytes with different raw lengths still
        // count as different.
        return a.rawLength == b.rawLength && std::equal(first.begin(), first.end(), second.begin(), second.end());
    }
    std::unordered_map<std::string, ResourceRow> claims_;
};

// aborted and unpackFailed both stop the run before the table file is written.
enum class ExportEnd { complete, aborted, unpackFailed };

ExportEnd exportResources(Bytes image, ByteOrder order, const RowNames& rowNames, const FileTable& table,
                          OutputFolder& folder, const std::string& dbName, FileId imageId,
                          const PresetAnswers& answers, bool renameCollisions, Console& console, ProgressBar& bar,
                          RunTally& tally) {
    console.detail() << "Initiating smart scan...\n"
                        "Phase 1: Extracting data identified in database.\n";
    if (rowNames.names.empty() || !rowNames.useNames)
        console.detail() << "NOTE: Only map and scene files can be auto-detected at this point.  Additional\n"
                            "filetypes may be introduced later in product development.\n";

    ExportWriter writer(image, folder, console, bar, answers.existing);
    UnpackCache unpackCache;
    NameClaims claims;
    for (std::size_t i = 0; i < table.size(); ++i) {
        // planRow gives the file name, whether the row is named from the database, and whether it
        // has stored bytes.
        const RowPlan plan = planRow(rowNames, table, i, console.out());
        if (!plan.hasStoredBytes) {
            console.detail() << "File " << plan.fileName << " has no data in the ROM image.  Skipped.\n";
            ++tally.skipped;
            continue;
        }
        std::string name = plan.fileName;
        // An empty name aborts the whole run with exitDone, and the rows after it are not
        // exported.
        if (name.empty()) {
            console << "Critical error: filename did not generate on " << std::int64_t(i)
                    << " iteration.  Terminating program.\n";
            return ExportEnd::aborted;
        }
        const ResourceRow row{plan.named, table.colRawLength[i], table.colRealAddress[i], table.colRealLength[i]};
        if (renameCollisions) {
            const std::string own = claims.nameFor(name, image, row, table.colRawAddress[i]);
            if (own != name) {
                console << "File " << name
                        << " was already written by an earlier row with other bytes; this row goes to " << own
                        << ".\n";
                name = own;
            }
        }
        const WrittenRow written = writer.write(name, row);
        // Rows are claimed only when a file exists. emplace never replaces an earlier claim, so
        // the first row to take a name stays the reference for its bytes.
        if (renameCollisions && written.file) claims.claim(name, row);
        switch (written.outcome) {
        case RowOutcome::written:
            ++tally.written;
            break;
        case RowOutcome::kept:
            ++tally.skipped;
            break;
        case RowOutcome::failed:
            ++tally.failed;
            break;
        }
        if (written.compressed) {
            // Stored bytes are passed only for a fresh file; otherwise unpackFile reads the
            // written file back.
            const Bytes stored = written.fresh ? storedBytes(image, row) : Bytes{};
            const StoredRange range{table.colRealAddress[i], table.colRealLength[i]};
            // For example, if rows 4 and 5 share real address and real length, row 4 keeps its
            // decoded blocks so row 5 can reuse them.
            const bool nextStoresTheSame = i + 1 < table.size() && table.colRealAddress[i + 1] == range.start &&
                                           table.colRealLength[i + 1] == range.length;
            const UnpackResult unpacked =
                unpackFile(written, stored, range, nextStoresTheSame, order, folder, unpackCache, console);
            tally.decoded += unpacked.blockFiles;
            // Each damaged block counts as a failed file, making the run end with exitIncomplete.
            tally.failed += unpacked.damagedBlocks;
            if (unpacked.status == UnpackStatus::cannotCreate) return ExportEnd::unpackFailed;
        }
        // Only unnamed rows whose name has no dot get an extension added.
        if (!row.named && written.fileName.find('.') == std::string::npos)
            addExtension(folder, written.fileName, written.file, order, console);
    }

    console.detail() << "Phase 1 complete.\n"
                        "Phase 3: Exporting file tables for reference purposes.\n";
    // A table file that cannot be written is counted as failed, but the export still completes.
    if (!writeTableFile(dbName, tableFileBytes(rowNames, table), imageId)) {
        console << "Could not create file " << dbName << ".  File tables not saved.\n";
        ++tally.failed;
    }
    console.detail() << "Phase 3 complete.\n"
                        "Smart extraction complete.\n";
    return ExportEnd::complete;
}

void printSummary(const RunTally& tally, Console& console) {
    console << "Summary: " << tally.written << " files written, " << tally.skipped << " skipped, "
            << tally.decoded << " decoded, " << tally.failed << " failed.\n";
}

}  // namespace

int runRomdig(const RunOptions& options, Console& console) {
    // A quiet run shows only what needs attention: not the banner, the phases or the files.
    console.detail() << "Romdig 1.1\n"
                        "WARNING: This program may violate copyright laws when applied to certain\n"
                        "commercial ROMs.  Use at your own risk.\n"
                        "WARNING: This program supports uncompressed ROMs and ROMs utilizing the\n"
                        "YAZ0 algorithm.  ZLIB and other compression algorithms are not supported.\n";
    // The pause waits after the banner, before any prompt or loading.
    if (options.pause) options.pause();

    std::string imageName = options.imageName.value_or("");
    // With no name on the command line, one word is read from the console.
    if (imageName.empty()) {
        console << "Please enter in ROM filename to extract data from:\n";
        imageName = console.readWord();
    }

    const LoadedImage loaded = loadImage(imageName);
    if (loaded.status() == ImageStatus::tooLarge) {
        console.err() << "File is too large to be a ROM image.\n";
        return exitNothingDone;
    }
    if (loaded.status() == ImageStatus::shrank) {
        console.err() << "File grew shorter while it was read; another program is changing it.\n";
        return exitNothingDone;
    }
    // Checked after tooLarge and shrank, so those two get their own messages.
    if (loaded.status() != ImageStatus::ok) {
        console.err() << "File not found or could not be opened.\n";
        return exitNothingDone;
    }
    const Bytes image = loaded.bytes();
    OutputFolder folder(options.outputFolder);
    if (!folder.isOpen()) {
        console.err() << "Could not open folder " << options.outputFolder << ".\n";
        return exitNothingDone;
    }
    // No output file may replace the image, whatever its name ("x.db", "Door.zactor").
    folder.protect(loaded.id());

    const PresetAnswers& answers = options.answers;
    bool refused = false;
    const std::optional<ByteOrder> order = chooseByteOrder(image, answers, console, refused);
    // A refused unknown order means nothing could be done; the user choosing to quit counts as a
    // normal end.
    if (!order) return refused ? exitNothingDone : exitDone;

    ProgressBar scanBar(console.out(), options.cellStyle);
    const NameDatabase database = scanNameDatabase(image, *order, console, scanBar, answers.continueScans);
    // The table search starts at database.position, which is 0 when no database was found, so then
    // the whole image is searched.
    const FileTable table =
        scanFileTable(image, *order, database.position, console, scanBar, answers.continueScans);
    const Reconciliation choice = reconcile(database.names, table, console, answers.sizeMismatch);
    if (choice == Reconciliation::abort) return exitDone;

    RunTally tally;
    // With an empty table nothing is exported and no table file is written.
    if (table.size() > 0) {
        const RowNames rowNames{database.names, choice == Reconciliation::useNames};
        ProgressBar exportBar(console.out(), options.cellStyle);
        // Never beside a device or a pipe ("/dev/stdin" gives "./stdin.db").
        const bool tableInOutputFolder = options.tableInOutputFolder || !loaded.isRegularFile();
        // With the table in the output folder, its name comes from the image's file name alone
        // (for "roms/a.z64", from "a.z64") and is placed under outputFolder; otherwise it is
        // derived from the full image path and lands beside the image.
        const std::string dbName = tableInOutputFolder
                                       ? options.outputFolder + "/" + tableFileName(splitPath(imageName).second)
                                       : tableFileName(imageName);
        switch (exportResources(image, *order, rowNames, table, folder, dbName, loaded.id(), answers,
                                options.renameCollisions, console, exportBar, tally)) {
        case ExportEnd::complete:
            break;
        case ExportEnd::aborted:
            return exitDone;
        case ExportEnd::unpackFailed:
            return exitUnpackFailed;
        }
    }
    console.detail() << "Extraction process complete.\n";
    if (options.summary) printSummary(tally, console);
    // Any failed file, the table file or a damaged block included, turns a finished run into
    // exitIncomplete.
    return tally.failed > 0 ? exitIncomplete : exitDone;
}

}  // namespace romdig
