// romdig's command line: options become the answers, folders and switches of a run.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "progress.h"

namespace romdig::cli {

// What the command line needs from the process around it.
struct Edge {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    bool outIsTerminal = false;
    CellStyle cellStyle = CellStyle::codePage437;  // the console's own cells
    std::function<void()> pause;                    // the key-press pause of a run at the console
};

// Runs romdig with `arguments` (without the program name); returns the exit status.
int runCommandLine(const std::vector<std::string>& arguments, Edge& edge);

}  // namespace romdig::cli
