// decompress, compress, info, fixcrc and pack on the command line: each fills its command's options.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>

#include "progress.h"

namespace CLI {
class App;
}

namespace romdig::cli {

// Adds the subcommands to `app`. Returns the command to run once `app` has parsed the
// arguments; it is empty when no subcommand was given. Commands that take long draw
// a progress bar in `progressBar`'s style, when one is given (standard output is a terminal).
std::function<int(std::ostream& out, std::ostream& err)> addSubcommands(CLI::App& app,
                                                                      std::optional<CellStyle> progressBar);

}  // namespace romdig::cli
