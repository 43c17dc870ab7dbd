// The romdig executable's edge: its arguments, standard streams and console.
#pragma once

#include <string>
#include <vector>

#include "progress.h"

namespace romdig {

// The arguments after the program name, in UTF-8.
std::vector<std::string> programArguments(int argc, char** argv);

// Standard input and output carry the program's bytes unchanged (no CR LF on Windows).
void useBinaryStandardStreams();

// Prints the pause prompt; on a terminal, waits for one key press.
void pauseForKey();

// Whether standard output is a terminal, where progress bars can redraw in place.
bool outputIsTerminal();

// UTF-8 cells on a UTF-8 console, code page 437 bytes otherwise.
CellStyle consoleCellStyle();

// How many processes are attached to this program's console: 0 without one, and
// always 0 off Windows, where a terminal outlives the programs run in it.
unsigned long consoleProcessCount();

// Whether standard input is the console, where a key press can be read.
bool inputIsConsole();

// Whether to wait for a key before the program ends. A console that no other
// process shares was made for this program alone (a double-click, or a file
// dropped on it) and closes with it, taking the last lines away unread.
inline bool waitBeforeClosing(unsigned long consoleProcesses, bool keyCanBeRead) {
    return consoleProcesses == 1 && keyCanBeRead;
}

}  // namespace romdig
