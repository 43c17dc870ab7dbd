// The ".db" table file written beside the image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace romdig {

struct FileTable;
struct RowNames;

// game.z64 gives game.db; a name without an extension gets ".db" appended.
std::string tableFileName(const std::string& imageName);

// One record per row: the name (or the 4-byte address), 0xFF, then the four words.
std::vector<std::uint8_t> tableFileBytes(const RowNames& rowNames, const FileTable& table);

}  // namespace romdig
