// Terminal details of the romdig executable.
#pragma once

#include "progress.h"

namespace romdig {

// Prints the pause prompt; on a terminal, waits for one key press.
void pauseForKey();

// Whether standard output is a terminal, where progress bars can redraw in place.
bool outputIsTerminal();

// UTF-8 cells on a UTF-8 console, code page 437 bytes otherwise.
CellStyle consoleCellStyle();

}  // namespace romdig
