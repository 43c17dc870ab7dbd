// One romdig run over one ROM image, from the banner to the last message.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "progress.h"

namespace romdig {

class Console;

struct RunOptions {
    std::optional<std::string> imageName;  // the first command-line argument, if any
    CellStyle cellStyle = CellStyle::codePage437;
    std::function<void()> pause;           // waits for a key press after the banner
    std::string outputFolder = ".";        // where resources and block files go; must exist
    std::optional<std::string> tableFile;  // the table file's path; beside the image when empty
};

// Returns the process exit status: 0 when the run ended as asked, 1 when it finished
// but some file was not written in full, 2 when the output folder cannot be opened,
// 255 when a decoded block file cannot be created.
int runRomdig(const RunOptions& options, Console& console);

}  // namespace romdig
