// UTF-8 paths to the UTF-16 the wide Windows calls take, and Windows errors to the
// errno-style codes of files.h. Used by the Windows side only.
#pragma once

#include <string>
#include <string_view>

namespace orderflip::platform {

// Invalid UTF-8 gives an empty string, which no call accepts as a name.
std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);

// The nearest errno value for GetLastError()'s `error`; `path` tells a folder
// from a missing one where Windows says the same for both.
int errorFromWindows(unsigned long error, const std::wstring& path = {});
// The same for GetLastError() now.
int lastError(const std::wstring& path = {});

}  // namespace orderflip::platform
