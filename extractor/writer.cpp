#include "writer.h"

#include <algorithm>
#include <optional>

#include "console.h"
#include "files.h"
#include "progress.h"

namespace romdig {

WrittenRow ExportWriter::write(std::string fileName, const ResourceRow& row) {
    bool compressed = row.rawLength != row.realLength;
    // The size of a file left by an earlier run; nothing when there is none.
    std::optional<std::uint64_t> existing = fileSize(fileName);
    if (!existing && !row.named) {
        // An earlier run may already have given this address-named file its extension.
        for (const char* extension : {".zdata", ".zmap", ".zscene"}) {
            if ((existing = fileSize(fileName + extension))) {
                fileName += extension;
                break;
            }
        }
    }
    if (existing && decideForExisting(fileName, *existing, row, compressed) == Decision::keep)
        return {fileName, compressed, false, RowOutcome::kept};
    const bool fresh = copy(fileName, row);
    return {fileName, compressed, fresh, fresh ? RowOutcome::written : RowOutcome::failed};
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

bool ExportWriter::copy(const std::string& fileName, const ResourceRow& row) {
    const auto length = static_cast<std::int32_t>(row.realLength);
    // Only the bytes the image really holds are written; a short file fails the size check.
    const std::int64_t wanted = std::max<std::int32_t>(length, 0);
    const std::int64_t held = static_cast<std::int64_t>(image_.size()) - row.realAddress;
    const auto count = static_cast<std::size_t>(std::clamp<std::int64_t>(held, 0, wanted));
    const auto written =
        writeFile(fileName, count == 0 ? Bytes{} : image_.subspan(row.realAddress, count));
    if (!written) {
        console_ << "Could not create file " << fileName << ".  File will be skipped.\n";
        return false;
    }
    bar_.restart();
    bar_.runCopy(length);
    bar_.erase();
    if (*written == row.realLength) {
        console_.detail() << "File successfully exported: " << fileName << " (" << std::int64_t(length) << " bytes)\n";
        return true;
    }
    console_ << "File failed to export properly: " << fileName << " (supposed to be " << std::int64_t(length)
             << " bytes)\n";
    return false;
}

}  // namespace romdig
