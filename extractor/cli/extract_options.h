// The options of an extraction and what they make of a run.
#pragma once

#include <optional>
#include <string>

#include "driver.h"

namespace CLI {
class App;
}

namespace romdig::cli {

struct ExtractOptions {
    std::optional<std::string> image;
    std::optional<std::string> outputFolder;
    bool batch = false;
    bool quiet = false;
    std::string order = "auto";     // auto, z64, v64, n64
    std::string names = "auto";     // auto, use, address
    std::string existing;           // ask, skip, overwrite; empty: ask, or skip in batch mode
};

// Adds the extraction's options to `app`, storing into `options`.
void addExtractOptions(CLI::App& app, ExtractOptions& options);

// The run that `options` ask for. The console's own cell style, pause and whether
// standard output is a terminal come from the caller.
RunOptions toRunOptions(const ExtractOptions& options, CellStyle consoleCells, bool outIsTerminal,
                        std::function<void()> pause);

}  // namespace romdig::cli
