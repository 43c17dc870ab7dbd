// Output file names for file-table rows.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace romdig {

struct FileTable;

// Which rows carry a database name: only while the names are in use, and only
// as far as the list reaches.
struct RowNames {
    const std::vector<std::string>& names;
    bool useNames;
    bool named(std::size_t row) const { return useNames && row < names.size(); }
};

// The file name for a database entry: "ovl_Door" gives "Door.zactor".
std::string resourceFileName(const std::string& entry);

// The file name for row `row`: its database name, or eight hex digits of its address.
std::string rowFileName(const RowNames& rowNames, std::size_t row, std::uint32_t realAddress, std::ostream& out);

// What the extraction makes of one row of the file table.
struct RowPlan {
    bool hasStoredBytes = true;  // false: stored start and end both FFFFFFFF, no file is written
    bool named = false;          // carries a database name
    bool compressed = false;     // its two lengths differ: the file holds stored bytes to unpack
    std::string fileName;        // the file's first name; a row named by address may get an extension later
};

// The name a batch run gives a row whose file name an earlier row of the run took
// with other bytes: the row's virtual start before the extension, so "a.zactor"
// becomes "a@00012340.zactor".
std::string collisionFileName(const std::string& name, std::uint32_t virtualStart);

// Stored start and end both FFFFFFFF: a resource with no bytes in the image.
bool hasNoStoredBytes(const FileTable& table, std::size_t row);

// The plan for row `row`. A row without stored bytes is named for its message only:
// by its database name, or by its start address (word 1). The conversion warning of
// an address name goes to `out`.
RowPlan planRow(const RowNames& rowNames, const FileTable& table, std::size_t row, std::ostream& out);

}  // namespace romdig
