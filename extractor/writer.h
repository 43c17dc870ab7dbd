// Writes one resource to its file under the existing-file policy.
#pragma once

#include <cstdint>
#include <string>

#include "answers.h"
#include "image.h"

namespace romdig {

class Console;
class ProgressBar;

struct ResourceRow {
    bool named;                 // carries a database name
    std::uint32_t rawLength;    // the resource's full length
    std::uint32_t realAddress;  // where its stored bytes begin in the image
    std::uint32_t realLength;   // how many bytes are stored
};

// What became of a row's file.
enum class RowOutcome { written, kept, failed };

struct WrittenRow {
    std::string fileName;  // the name the file goes by, a fallback extension included
    bool compressed;       // its file still needs unpacking
    bool fresh = false;    // just written whole: the file holds exactly the row's stored bytes
    RowOutcome outcome = RowOutcome::kept;
};

class ExportWriter {
public:
    // `existing`: what to do with a file of a different size; `ask` asks each time.
    ExportWriter(Bytes image, Console& console, ProgressBar& bar, ExistingPolicy existing = ExistingPolicy::ask)
        : image_(image), console_(console), bar_(bar), existing_(existing) {}

    WrittenRow write(std::string fileName, const ResourceRow& row);

private:
    enum class Decision { keep, overwrite };
    // `size`: the existing file's size.
    Decision decideForExisting(const std::string& fileName, std::uint64_t size, const ResourceRow& row,
                               bool& compressed);
    // Returns whether the file now holds all of the row's stored bytes.
    bool copy(const std::string& fileName, const ResourceRow& row);

    Bytes image_;
    Console& console_;
    ProgressBar& bar_;
    ExistingPolicy existing_;
    bool overwriteAll_ = false;  // once chosen, holds for the rest of the run
};

}  // namespace romdig
