// orderflip's command line: whether a run opens the window or converts without
// one, and the conversion run itself.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace orderflip::cli {

// Exit statuses of a command-line run.
inline constexpr int exitDone = 0;
inline constexpr int exitFailed = 1;
inline constexpr int exitUsage = 2;

struct Launch {
    bool window = false;
    std::optional<std::string> file;  // the image the window loads at start
};

// The window for no arguments or one FILE; every other command line, options
// included, is for runOrderflipCommandLine, which needs no display.
Launch chooseLaunch(const std::vector<std::string>& arguments);

// Runs `arguments` (without the program name): help, version, or the conversion
// of every FILE. Returns the exit status.
int runOrderflipCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace orderflip::cli
