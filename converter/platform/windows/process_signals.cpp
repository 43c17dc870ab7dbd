#include "process_signals.h"

#include "signal_slots.h"

#include <windows.h>

namespace orderflip {

namespace {

// Runs on a thread of its own when Ctrl+C, Ctrl+Break or the console's closing
// reaches a command-line run.
BOOL WINAPI removeTemporaries(DWORD) {
    platform::PathSlot* slots = platform::pathSlots();
    for (int i = 0; i < platform::slotCount; ++i) {
        if (slots[i].state.load() == platform::PathSlot::Ready) ::DeleteFileW(slots[i].path);
    }
    return FALSE;  // the default handler then ends the process
}

}  // namespace

// Windows knows no file-size signal; only the console's events need handling.
void prepareProcess() {
    ::SetConsoleCtrlHandler(removeTemporaries, TRUE);
}

}  // namespace orderflip
