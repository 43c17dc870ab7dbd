// romdig run on a pseudo-terminal, for the pause after the banner. POSIX systems
// only; elsewhere there is no pseudo-terminal to be had.
#pragma once

#include <optional>
#include <string>

namespace romdig::test {

struct TerminalRun {
    int exitStatus = -1;       // -1 when it did not exit normally
    bool interrupted = false;  // ended by SIGINT
    bool echo = false;         // the terminal's modes once romdig has ended
    bool canonical = false;
    std::string output;
};

// Runs romdig on a fresh pseudo-terminal, presses `key` at the pause (one key may
// send several bytes), then types `typed`, and returns what it left behind.
// Nothing when no pseudo-terminal can be had.
std::optional<TerminalRun> pressKeyAtPause(const std::string& key, const char* argument = "missing.z64",
                                           const std::string& typed = "");

}  // namespace romdig::test
