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
};

// Returns the process exit status.
int runRomdig(const RunOptions& options, Console& console);

}  // namespace romdig
