// UTF-8 names inside the program, UTF-16 names for Windows, and Windows errors as
// errno values for the messages the program prints.
#pragma once

#include <string>

namespace romdig::windows {

// An empty result when `text` is not valid UTF-8 (or holds a NUL): no file has that name.
std::wstring widen(const std::string& text);
std::string narrow(const std::wstring& text);

// Sets errno from GetLastError().
void setErrnoFromLastError();

}  // namespace romdig::windows
