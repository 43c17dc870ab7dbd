// What the POSIX side of the platform layer hands to the shared code: the type of
// an open file, and the failure codes that only some systems know.
#pragma once

#include <cerrno>
#include <string>

namespace orderflip::platform {

// Paths as the system's calls take them.
using PathChar = char;
using PathText = std::string;

using NativeFile = int;  // a descriptor
inline constexpr NativeFile noFile = -1;

inline constexpr int quotaExceeded = EDQUOT;

}  // namespace orderflip::platform
