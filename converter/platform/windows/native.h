// What the Windows side of the platform layer hands to the shared code: the type
// of an open file, and the failure codes that only some systems know.
#pragma once

#include <cstdint>
#include <string>

namespace orderflip::platform {

// Paths as the wide system calls take them.
using PathChar = wchar_t;
using PathText = std::wstring;

// A HANDLE, kept as a number so that INVALID_HANDLE_VALUE (-1) can be a constant.
using NativeFile = std::intptr_t;
inline constexpr NativeFile noFile = -1;

// The C library here has no EDQUOT; a code of our own, beside those of files.h.
inline constexpr int quotaExceeded = -4;

}  // namespace orderflip::platform
