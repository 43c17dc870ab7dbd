// Writes one resource to its file under the existing-file policy.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "answers.h"
#include "image.h"
#include "platform/output_folder.h"

namespace romdig {

class Console;
class ProgressBar;

struct ResourceRow {
    bool named;                 // carries a database name
    std::uint32_t rawLength;    // the resource's full length
    std::uint32_t realAddress;  // where its stored bytes begin in the image
    std::uint32_t realLength;   // how many bytes are stored
};

// The part of a row's stored bytes that lies inside the image.
Bytes storedBytes(Bytes image, const ResourceRow& row);

// The regular file an earlier run left for a row first named `fileName`: under that
// name or, for a row named by address, under it with the extension it got
// (".zdata", ".zmap", ".zscene", tried in this order). `fileName` becomes the name
// the file was found under.
std::optional<FileEntry> findRowFile(const OutputFolder& folder, std::string& fileName, bool named);

// The extensions an earlier run may have given an address-named file.
inline constexpr std::array<const char*, 3> addressNameExtensions{".zdata", ".zmap", ".zscene"};

enum class RowOutcome {
    written,  // the file was written in full
    kept,     // an existing file stays in place
    failed,   // "Could not create file" or "File failed to export properly"
};

struct WrittenRow {
    std::string fileName;          // the name the file goes by, a fallback extension included
    bool compressed = false;       // its file still needs unpacking
    bool fresh = false;            // just written whole (outcome written): it holds exactly the stored bytes
    RowOutcome outcome = RowOutcome::failed;
    std::optional<FileId> file;    // the regular file under fileName that this row wrote or kept
};

class ExportWriter {
public:
    // `existing`: what to do with a file of a different size; `ask` asks each time.
    ExportWriter(Bytes image, OutputFolder& folder, Console& console, ProgressBar& bar,
                 ExistingPolicy existing = ExistingPolicy::ask)
        : image_(image), folder_(folder), console_(console), bar_(bar), existing_(existing) {}

    WrittenRow write(std::string fileName, const ResourceRow& row);

private:
    enum class Decision { keep, overwrite };
    // `size`: the existing file's size.
    Decision decideForExisting(const std::string& fileName, std::uint64_t size, const ResourceRow& row,
                               bool& compressed);
    // findRowFile for `row`; a file found tells the run that it meets an earlier one's.
    std::optional<FileEntry> lookUp(std::string& fileName, const ResourceRow& row);
    // Gives `staged` its name unless `placed` already, and reports the row's outcome;
    // no staged file: the row's bytes could not all be had.
    void finish(WrittenRow& written, const ResourceRow& row, StagedFile* staged, bool placed,
                const std::optional<FileEntry>& existing);

    Bytes image_;
    OutputFolder& folder_;
    Console& console_;
    ProgressBar& bar_;
    ExistingPolicy existing_;
    bool overwriteAll_ = false;  // once chosen, holds for the rest of the run
    bool expectExisting_ = false;  // the run has met a file of an earlier one
};

}  // namespace romdig
