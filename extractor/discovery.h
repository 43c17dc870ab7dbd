// Finding the name database and the file table in an image.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image.h"

namespace romdig {

class Console;
class ProgressBar;

struct NameDatabase {
    bool found = false;
    std::uint32_t position = 0;  // offset of "makerom"; 0 when not found
    std::uint32_t end = 0;       // where the reading of the names stopped (the ending byte)
    std::vector<std::string> names;
};

// The four columns of the file table; entry i of each belongs to row i.
struct FileTable {
    std::vector<std::uint32_t> colRawAddress, colRawLength, colRealAddress, colRealLength;
    std::size_t size() const { return colRawAddress.size(); }
};

// One row of the file table as stored.
struct FileTableRow {
    std::uint32_t start = 0, end = 0, storedStart = 0, storedEnd = 0;
    bool operator==(const FileTableRow&) const = default;
};

// With `continueUnasked`, a scan that leaves the usual area goes on as if the user
// had answered yes, without asking.
NameDatabase scanNameDatabase(Bytes image, ByteOrder order, Console& console, ProgressBar& bar,
                              bool continueUnasked = false);

FileTable scanFileTable(Bytes image, ByteOrder order, std::uint32_t start, Console& console, ProgressBar& bar,
                        bool continueUnasked = false);

// The rows from the table start on, up to the first row whose first word is 0.
FileTable readFileTable(Bytes image, ByteOrder order, std::uint32_t tableStart);

// The same searches without questions or bar, running to the end of the image: the
// name database the scan finds (names collected), and the offset of the first row the
// table search matches from `start` on.
NameDatabase findNameDatabase(Bytes image, ByteOrder order);
std::optional<std::uint32_t> findFileTable(Bytes image, ByteOrder order, std::uint32_t start);

// The four words of the row at `offset`; bytes past the end of the image read as 0.
FileTableRow readTableRow(Bytes image, std::int64_t offset, ByteOrder order);

// Whether the table search stops at the row at `offset`: a whole row whose first word
// is not 0 and equals the third, and whose fourth is 0.
bool startsFileTable(Bytes image, std::int64_t offset, ByteOrder order);

}  // namespace romdig
