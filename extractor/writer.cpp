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
        for (const char* extension : addressNameExtensions) {
            if ((existing = folder.find(fileName + extension))) {
                fileName += extension;
                break;
            }
        }
    }
    return existing;
}

std::optional<FileEntry> ExportWriter::lookUp(std::string& fileName, const ResourceRow& row) {
    std::optional<FileEntry> existing = findRowFile(folder_, fileName, row.named);
    if (existing) expectExisting_ = true;
    return existing;
}

WrittenRow ExportWriter::write(std::string fileName, const ResourceRow& row) {
    WrittenRow written;
    written.compressed = row.rawLength != row.realLength;
    // Only the bytes the image really holds can be written; a row that reaches past
    // its end gets no file, as a file cut short must never carry a resource's name.
    const Bytes data = storedBytes(image_, row);
    const bool complete = data.size() == row.realLength;
    // In a fresh folder the file is written first and the name looked at only when it
    // turns out to be taken; once a run meets files of an earlier one, it looks first,
    // so that a file it keeps is not written for nothing. An address-named row always
    // looks first: a file of an earlier run may carry an extension.
    std::optional<StagedFile> staged;
    if (complete && row.named && !expectExisting_) {
        staged = folder_.stage(data);
        if (staged->status() == WriteStatus::written) {
            const PlaceStatus placed = folder_.place(*staged, fileName);
            if (placed == PlaceStatus::placed) {
                written.fileName = fileName;
                finish(written, row, &*staged, true, std::nullopt);
                return written;
            }
            // Taken: what is there decides below. Failed: the file is gone, and is
            // not written again; what is there may still be kept.
        }
    }
    const std::optional<FileEntry> existing = lookUp(fileName, row);
    written.fileName = fileName;
    if (existing && decideForExisting(fileName, existing->size, row, written.compressed) == Decision::keep) {
        written.outcome = RowOutcome::kept;
        written.file = existing->id;
        return written;
    }
    if (complete && !staged) staged = folder_.stage(data);
    finish(written, row, staged ? &*staged : nullptr, false, existing);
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

void ExportWriter::finish(WrittenRow& written, const ResourceRow& row, StagedFile* staged, bool placed,
                          const std::optional<FileEntry>& existing) {
    const auto length = static_cast<std::int32_t>(row.realLength);
    if (staged && !placed && staged->status() == WriteStatus::written) {
        // Over the file that was looked at, or under a name that must still be free.
        const PlaceStatus status = existing ? folder_.placeReplacing(*staged, written.fileName, existing->id)
                                            : folder_.place(*staged, written.fileName);
        placed = status == PlaceStatus::placed;
    }
    if (staged && !placed && staged->status() != WriteStatus::short_) {
        console_ << "Could not create file " << written.fileName << ".  File will be skipped.\n";
        return;
    }
    bar_.restart();
    bar_.runCopy(length);
    bar_.erase();
    if (placed) {
        written.file = staged->id();
        console_.detail() << "File successfully exported: " << written.fileName << " (" << std::int64_t(length) << " bytes)\n";
        written.fresh = true;
        written.outcome = RowOutcome::written;
        return;
    }
    // Not every byte could be written: an old file stays as it was, and no new one
    // appears.
    if (existing) written.file = existing->id;
    console_ << "File failed to export properly: " << written.fileName << " (supposed to be " << std::int64_t(length)
             << " bytes)\n";
}

}  // namespace romdig
