#include "writer.h"

#include <algorithm>
#include <optional>

#include "console.h"
#include "progress.h"

namespace romdig {

Bytes storedBytes(Bytes image, const ResourceRow& row) {
    if (row.realAddress >= image.size()) return {};
    // A length with its top bit set counts as negative: nothing is stored.
    const auto length = static_cast<std::int32_t>(row.realLength);
    const auto wanted = static_cast<std::size_t>(std::max<std::int32_t>(length, 0));
    return image.subspan(row.realAddress, std::min(wanted, image.size() - row.realAddress));
}

std::optional<FileEntry> findRowFile(const OutputFolder& folder, std::string& fileName, bool named) {
    // A regular file left by an earlier run; a link, a folder or anything else is none.
    std::optional<FileEntry> existing = folder.find(fileName);
    if (!existing && !named) {
        // An earlier run may already have given this address-named file its extension.
        for (const char* extension : {".zdata", ".zmap", ".zscene"}) {
            if ((existing = folder.find(fileName + extension))) {
                fileName += extension;
                break;
            }
        }
    }
    return existing;
}

WrittenRow ExportWriter::write(std::string fileName, const ResourceRow& row) {
    const std::optional<FileEntry> existing = findRowFile(folder_, fileName, row.named);
    WrittenRow written;
    written.fileName = fileName;
    written.compressed = row.rawLength != row.realLength;
    if (existing && decideForExisting(fileName, existing->size, row, written.compressed) == Decision::keep) {
        written.outcome = RowOutcome::kept;
        written.file = existing->id;
        return written;
    }
    copy(written, row);
    return written;
}

ExportWriter::Decision ExportWriter::decideForExisting(const std::string& fileName, std::uint64_t size,
                                                       const ResourceRow& row, bool& compressed) {
    if (size == row.rawLength) {
        console_.detail() << "File " << fileName << " already exists and has proper filesize.  File skipped.\n";
        compressed = false;
        return Decision::keep;
    }
    if (size == row.realLength && compressed) {
        console_.detail() << "File " << fileName << " already exists but has not been decompressed.\n";
        return Decision::keep;
    }
    if (overwriteAll_ || existing_ == ExistingPolicy::overwrite) return Decision::overwrite;
    if (existing_ == ExistingPolicy::skip) {
        console_.detail() << "File " << fileName << " already exists but has different filesize.  File skipped.\n";
        compressed = false;
        return Decision::keep;
    }

    console_ << "File " << fileName
             << " already exists but has different filesize.  Delete\n"
                " old version? (Use A if you want to delete ALL old versions.)\n"
                "(Y/N/y/n/A/a)";
    switch (console_.readChar().value_or('\0')) {
    case 'A':
    case 'a':
        console_ << "WARNING: All obsolete resource files will be overwritten if encountered.\n";
        overwriteAll_ = true;
        return Decision::overwrite;
    case 'Y':
    case 'y':
        return Decision::overwrite;
    case 'N':
    case 'n':
        console_ << "File skipped.\n";
        compressed = false;
        return Decision::keep;
    default:
        // The file stays; a compressed row's old file is still unpacked.
        console_ << "Nonsensical data ignored.  Assuming that you want me to skip it.\n";
        return Decision::keep;
    }
}

void ExportWriter::copy(WrittenRow& written, const ResourceRow& row) {
    const auto length = static_cast<std::int32_t>(row.realLength);
    // Only the bytes the image really holds are written; a short file fails the size check.
    const WriteResult result = folder_.write(written.fileName, storedBytes(image_, row));
    if (result.status == WriteStatus::cannotCreate) {
        console_ << "Could not create file " << written.fileName << ".  File will be skipped.\n";
        return;
    }
    written.file = result.id;
    bar_.restart();
    bar_.runCopy(length);
    bar_.erase();
    if (result.status == WriteStatus::written && result.bytesWritten == row.realLength) {
        console_.detail() << "File successfully exported: " << written.fileName << " (" << std::int64_t(length) << " bytes)\n";
        written.fresh = true;
        written.outcome = RowOutcome::written;
        return;
    }
    console_ << "File failed to export properly: " << written.fileName << " (supposed to be " << std::int64_t(length)
             << " bytes)\n";
}

}  // namespace romdig
