// The no-replace rename that the POSIX side of the output folder and of the path
// functions share.
#pragma once

#include <string>

namespace romdig {

// Moves `from` to `to`, each relative to its folder's descriptor (AT_FDCWD: the
// current folder), unless something is under `to`. Sets errno on failure.
bool renameAtNoReplace(int fromFolder, const std::string& from, int toFolder, const std::string& to);

}  // namespace romdig
