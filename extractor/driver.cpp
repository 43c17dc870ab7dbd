#include "driver.h"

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

// The exit status of the process when a decoded block file cannot be created.
constexpr int unpackFailureStatus = 255;
// The run finished, but some file was not written in full.
constexpr int incompleteStatus = 1;

enum class ByteOrderAnswer { asStored, swapped, quit };

ByteOrderAnswer detectByteOrder(Bytes image, Console& console) {
    const std::string first = bytesToHex(readRomBytes(image, 0, 4, false));
    if (first == "80371240") {
        console << "Byte order is little endian.\n";
        return ByteOrderAnswer::asStored;
    }
    if (first == "37804012") {
        console << "Byte order is big endian.  Byteswapping enabled.\n";
        return ByteOrderAnswer::swapped;
    }
    console << "Bit encoding not detected.  ROM image may be invalid.\n"
               "In order to continue processing, bit order must be provided.  Please enter in\n"
               "1 for little endian (PC), 2 for big endian (N64), or 3 to quit.\n";
    switch (console.readInt()) {
    case 1:
        console << "Little Endian selected.  Byteswapping disabled.\n";
        return ByteOrderAnswer::asStored;
    case 2:
        console << "Big Endian selected.  Byteswapping enabled.\n";
        return ByteOrderAnswer::swapped;
    default:
        return ByteOrderAnswer::quit;
    }
}

// Takes an exported file's bytes in the image's byte order and writes its blocks.
// A file just written whole holds the row's stored bytes, so those are taken from
// the image in memory instead of being read back.
UnpackResult unpackFile(const WrittenRow& written, Bytes storedBytes, bool byteSwap, OutputFolder& folder,
                        Console& console) {
    console << "Decompressing " << written.fileName << "...\n";
    std::vector<std::uint8_t> copy;
    Bytes data = storedBytes;
    if (!written.fresh || byteSwap) {
        if (written.fresh)
            copy.assign(storedBytes.begin(), storedBytes.end());
        else if (written.file)
            copy = folder.read(written.fileName, INT32_MAX, *written.file).value_or(std::vector<std::uint8_t>{});
        if (byteSwap) swapPairs(copy);
        data = copy;
    }
    return unpackYaz0Blocks(data, written.fileName, folder, console);
}

// Replaces the table file through its own folder, which need not be the output folder.
bool writeTableFile(const std::string& path, Bytes bytes, FileId image) {
    const auto [folderPath, name] = splitPath(path);
    OutputFolder folder(folderPath);
    folder.protect(image);
    return folder.write(name, bytes).status == WriteStatus::written;
}

// incomplete: finished, but some file was not written in full.
enum class ExportEnd { complete, incomplete, aborted, unpackFailed };

ExportEnd exportResources(Bytes image, bool byteSwap, const RowNames& rowNames, const FileTable& table,
                          OutputFolder& folder, const std::string& dbName, FileId imageId, Console& console,
                          ProgressBar& bar) {
    console << "Initiating smart scan...\n"
               "Phase 1: Extracting data identified in database.\n";
    if (rowNames.names.empty() || !rowNames.useNames)
        console << "NOTE: Only map and scene files can be auto-detected at this point.  Additional\n"
                   "filetypes may be introduced later in product development.\n";

    bool incomplete = false;
    ExportWriter writer(image, folder, console, bar);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::string name = rowFileName(rowNames, i, table.colRealAddress[i], console.out());
        if (name.empty()) {
            console << "Critical error: filename did not generate on " << std::int64_t(i)
                    << " iteration.  Terminating program.\n";
            return ExportEnd::aborted;
        }
        const ResourceRow row{rowNames.named(i), table.colRawLength[i], table.colRealAddress[i],
                              table.colRealLength[i]};
        const WrittenRow written = writer.write(name, row);
        if (written.outcome == RowOutcome::failed) incomplete = true;
        if (written.compressed) {
            const Bytes stored = written.fresh ? storedBytes(image, row) : Bytes{};
            const UnpackResult unpacked = unpackFile(written, stored, byteSwap, folder, console);
            if (unpacked.status == UnpackStatus::cannotCreate) return ExportEnd::unpackFailed;
            if (unpacked.status == UnpackStatus::damaged) incomplete = true;
        }
        if (!row.named && written.fileName.find('.') == std::string::npos)
            addExtension(folder, written.fileName, written.file, byteSwap, console);
    }

    console << "Phase 1 complete.\n"
               "Phase 3: Exporting file tables for reference purposes.\n";
    if (!writeTableFile(dbName, tableFileBytes(rowNames, table), imageId)) {
        console << "Could not create file " << dbName << ".  File tables not saved.\n";
        incomplete = true;
    }
    console << "Phase 3 complete.\n"
               "Smart extraction complete.\n";
    return incomplete ? ExportEnd::incomplete : ExportEnd::complete;
}

}  // namespace

int runRomdig(const RunOptions& options, Console& console) {
    console << "Romdig 1.1\n"
               "WARNING: This program may violate copyright laws when applied to certain\n"
               "commercial ROMs.  Use at your own risk.\n"
               "WARNING: This program supports uncompressed ROMs and ROMs utilizing the\n"
               "YAZ0 algorithm.  ZLIB and other compression algorithms are not supported.\n";
    if (options.pause) options.pause();

    std::string imageName = options.imageName.value_or("");
    if (imageName.empty()) {
        console << "Please enter in ROM filename to extract data from:\n";
        imageName = console.readWord();
    }

    const LoadedImage loaded = loadImage(imageName);
    if (loaded.status() == ImageStatus::tooLarge) {
        console << "File is too large to be a ROM image.\n";
        return 0;
    }
    if (loaded.status() != ImageStatus::ok) {
        console << "File not found or could not be opened.\n";
        return 0;
    }
    const Bytes image = loaded.bytes();
    OutputFolder folder(options.outputFolder);
    if (!folder.isOpen()) {
        console << "Could not open folder " << options.outputFolder << ".\n";
        return 2;
    }
    // No output file may replace the image, whatever its name ("x.db", "Door.zactor").
    folder.protect(loaded.id());

    const ByteOrderAnswer order = detectByteOrder(image, console);
    if (order == ByteOrderAnswer::quit) return 0;
    const bool byteSwap = order == ByteOrderAnswer::swapped;

    ProgressBar scanBar(console.out(), options.cellStyle);
    const NameDatabase database = scanNameDatabase(image, byteSwap, console, scanBar);
    const FileTable table = scanFileTable(image, byteSwap, database.position, console, scanBar);
    const Reconciliation choice = reconcile(database.names, table, console);
    if (choice == Reconciliation::abort) return 0;

    bool incomplete = false;
    if (table.size() > 0) {
        const RowNames rowNames{database.names, choice == Reconciliation::useNames};
        ProgressBar exportBar(console.out(), options.cellStyle);
        const std::string dbName =
            options.tableFile && !options.tableFile->empty() ? *options.tableFile : tableFileName(imageName);
        switch (exportResources(image, byteSwap, rowNames, table, folder, dbName, loaded.id(), console, exportBar)) {
        case ExportEnd::complete:
            break;
        case ExportEnd::incomplete:
            incomplete = true;
            break;
        case ExportEnd::aborted:
            return 0;
        case ExportEnd::unpackFailed:
            return unpackFailureStatus;
        }
    }
    console << "Extraction process complete.\n";
    return incomplete ? incompleteStatus : 0;
}

}  // namespace romdig
