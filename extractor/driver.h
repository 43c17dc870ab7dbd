// One romdig run over one ROM image, from the banner to the last message.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "answers.h"
#include "progress.h"

namespace romdig {

class Console;

// Exit statuses of a run.
constexpr int exitDone = 0;            // ended as asked, also when the user chose to stop
constexpr int exitIncomplete = 1;      // finished, but some file was not written in full
constexpr int exitNothingDone = 2;     // the image could not be used at all
constexpr int exitUnpackFailed = 255;  // a decoded block file could not be created

struct RunOptions {
    std::optional<std::string> imageName;  // the image named on the command line, if any
    CellStyle cellStyle = CellStyle::codePage437;
    std::function<void()> pause;           // waits for a key press after the banner
    PresetAnswers answers;                 // questions answered in advance
    bool summary = false;                  // one line of counts at the end
    std::string outputFolder = ".";        // where resources and block files go; must exist
    bool tableInOutputFolder = false;      // the table file goes into the output folder, named
                                           // after the image's own file name, not beside the image
                                           // (always so for an image that is no regular file)
    bool renameCollisions = false;         // a row whose file name an earlier row of the run took,
                                           // with other bytes, gets its virtual start in the name
};

// What a run did with its files.
struct RunTally {
    std::int64_t written = 0;  // resource files written whole
    std::int64_t skipped = 0;  // rows whose file was kept, or that have no bytes to write
    std::int64_t decoded = 0;  // decoded block files written whole
    std::int64_t failed = 0;   // files not written in full, the table file included
};

// Returns the process exit status, one of the four above.
int runRomdig(const RunOptions& options, Console& console);

}  // namespace romdig
