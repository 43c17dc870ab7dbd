// Extensions for files named by address, chosen from their first bytes.
#pragma once

#include <string>

#include "image.h"

namespace romdig {

class Console;

// "zscene", "zmap" or "zdata" for a file that begins with `head` (read with `swap`).
std::string detectExtension(Bytes head, bool swap);

// Reads the file back, picks its extension and renames it; never replaces a file.
void addExtension(const std::string& fileName, bool swap, Console& console);

}  // namespace romdig
