// Which file a name or handle leads to, compared across names and opens.
#pragma once

#include <cstdint>

namespace romdig {

// A file on disk: device and inode, or volume serial number and file index.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};

}  // namespace romdig
