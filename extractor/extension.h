// Extensions for files named by address, chosen from their first bytes.
#pragma once

#include <optional>
#include <string>

#include "image.h"
#include "platform/output_folder.h"

namespace romdig {

class Console;

// "zscene", "zmap" or "zdata" for a file that begins with `head` (read in `order`).
std::string detectExtension(Bytes head, ByteOrder order);

// Reads the file back, picks its extension and renames it. Only `file`, the regular
// file the row wrote or kept under `fileName`, is renamed; nothing is ever replaced.
void addExtension(OutputFolder& folder, const std::string& fileName, std::optional<FileId> file, ByteOrder order,
                  Console& console);

}  // namespace romdig
