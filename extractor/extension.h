// Extensions for files named by address, chosen from their first bytes.
#pragma once

#include <string>

#include "image.h"

namespace romdig {

class Console;

// "zscene", "zmap" or "zdata" for a file that begins with `head` (read in `order`).
std::string detectExtension(Bytes head, ByteOrder order);

// Reads the file back, picks its extension and renames it; never replaces a file.
void addExtension(const std::string& fileName, ByteOrder order, Console& console);

}  // namespace romdig
