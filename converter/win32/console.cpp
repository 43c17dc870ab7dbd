#include "console.h"

#include <cstdio>
#include <windows.h>

namespace orderflip::win32 {

namespace {

bool usable(DWORD which) {
    const HANDLE handle = ::GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace

ConsoleOutput::ConsoleOutput() {
    const bool haveOut = usable(STD_OUTPUT_HANDLE);
    const bool haveErr = usable(STD_ERROR_HANDLE);
    if (haveOut && haveErr) return;
    // Nothing given for one of them: the console of the parent, when it has one.
    if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!haveOut) std::freopen("CONOUT$", "w", stdout);
    if (!haveErr) std::freopen("CONOUT$", "w", stderr);
    // The lines are UTF-8, as file names with accents or Japanese characters need.
    oldCodePage_ = ::GetConsoleOutputCP();
    ::SetConsoleOutputCP(CP_UTF8);
}

ConsoleOutput::~ConsoleOutput() {
    std::fflush(stdout);
    std::fflush(stderr);
    if (oldCodePage_ != 0) ::SetConsoleOutputCP(oldCodePage_);
}

}  // namespace orderflip::win32
