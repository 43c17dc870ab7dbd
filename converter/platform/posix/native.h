// What the POSIX side of the platform layer hands to the shared code: the type of
// an open file, and the failure codes that only some systems know.
#pragma once

#include <cerrno>

namespace orderflip::platform {

using NativeFile = int;  // a descriptor
inline constexpr NativeFile noFile = -1;

inline constexpr int quotaExceeded = EDQUOT;

}  // namespace orderflip::platform
