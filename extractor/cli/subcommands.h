// decompress, info, fixcrc and pack on the command line: each fills its command's options.
#pragma once

#include <functional>
#include <iosfwd>

namespace CLI {
class App;
}

namespace romdig::cli {

// Adds the subcommands to `app`. Returns the command to run once `app` has
// parsed the arguments; it is empty when no subcommand was given.
std::function<int(std::ostream& out, std::ostream& err)> addSubcommands(CLI::App& app);

}  // namespace romdig::cli
