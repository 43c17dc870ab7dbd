// Which file names Windows keeps as they are, inside the folder they are made in.
// Pure text rules, so that they can be checked on any system.
#pragma once

#include <string_view>

namespace romdig {

// False for a name Windows would read as something else than one file in the folder:
// a path or drive (any of \ / :, which also names alternate streams), a device
// (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9, LPT0-9, also with superscript digits,
// any case, with or without an extension), trailing dots or blanks that Windows
// strips, control characters, wildcards and the other characters Windows refuses.
bool isSafeWindowsName(std::string_view name);

}  // namespace romdig
