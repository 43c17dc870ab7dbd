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

}  // namespace romdig
