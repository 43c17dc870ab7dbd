// What an extracted folder says about each row of its image's file table: kept as the
// image stores it, or new stored bytes, or a file that cannot be packed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "discovery.h"
#include "image.h"
#include "naming.h"
#include "platform/output_folder.h"

namespace romdig {

struct RowChange {
    std::size_t row = 0;
    std::string fileName;              // the file the change comes from
    std::vector<std::uint8_t> stored;  // the new stored bytes, in the image's byte order
    bool compressed = false;           // plain rows keep their length; compressed ones may change it
};

struct FolderChanges {
    std::vector<RowChange> changes;    // in row order
    std::vector<std::string> errors;   // one text per file that cannot be packed
    std::vector<std::string> warnings;
};

struct PackSource {
    Bytes image;  // as stored
    ByteOrder order = ByteOrder::bigEndian;
    const FileTable& table;
    RowNames rowNames;
};

// Finds every row's files as the extraction names them and compares them with the
// image. Plain rows: the resource file, padded with zeros when short. Compressed rows:
// the decoded block files; a changed single block is encoded anew. Rows without stored
// bytes, or whose stored bytes the image does not hold whole, are kept. Files are read
// only as regular files, never through a link. `folderPath` names the folder in texts.
FolderChanges readFolderChanges(const PackSource& source, const OutputFolder& folder, const std::string& folderPath,
                                unsigned threads);

// How many of the rows the extraction writes have a file in `folder` under `rowNames`.
std::size_t countRowFiles(const PackSource& source, const OutputFolder& folder);

}  // namespace romdig
