/*
 * Always returns nothing, so the terminal tests skip on this platform.
 */
#include "pseudo_terminal.h"

namespace romdig::test {

std::optional<TerminalRun> pressKeyAtPause(const std::string&, const char*, const std::string&) { return std::nullopt; }

}  // namespace romdig::test
