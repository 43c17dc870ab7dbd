// Output file names for file-table rows.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace romdig {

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

}  // namespace romdig
