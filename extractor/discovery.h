// Finding the name database and the file table in an image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image.h"

namespace romdig {

class Console;
class ProgressBar;

struct NameDatabase {
    bool found = false;
    std::uint32_t position = 0;  // offset of "makerom"; 0 when not found
    std::vector<std::string> names;
};

// The four columns of the file table; entry i of each belongs to row i.
struct FileTable {
    std::vector<std::uint32_t> colRawAddress, colRawLength, colRealAddress, colRealLength;
    std::size_t size() const { return colRawAddress.size(); }
};

// With `continueUnasked`, a scan that leaves the usual area goes on as if the user
// had answered yes, without asking.
NameDatabase scanNameDatabase(Bytes image, ByteOrder order, Console& console, ProgressBar& bar,
                              bool continueUnasked = false);

FileTable scanFileTable(Bytes image, ByteOrder order, std::uint32_t start, Console& console, ProgressBar& bar,
                        bool continueUnasked = false);

}  // namespace romdig
