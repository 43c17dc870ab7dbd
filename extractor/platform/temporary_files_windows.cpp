#include "platform/temporary_files.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <windows.h>

#include "platform/utf16_windows.h"

namespace romdig {

namespace {

// Filled by the thread that writes, read by the console's control handler, which
// Windows runs on a thread of its own.
struct Slot {
    std::atomic<int> state{0};  // free, being filled, or marked
    wchar_t path[32768] = {};
};
enum : int { freeSlot = 0, filling = 1, marked = 2 };

constexpr int slotCount = 8;
Slot slots[slotCount];

BOOL WINAPI removeTemporaries(DWORD) {
    for (Slot& slot : slots) {
        if (slot.state.load(std::memory_order_acquire) == marked) ::DeleteFileW(slot.path);
    }
    return FALSE;  // the default handling then ends the process
}

}  // namespace

std::string nextTemporaryName() {
    static std::atomic<unsigned> counter{0};
    char name[48];
    std::snprintf(name, sizeof name, ".romdig-%lu-%u.tmp", static_cast<unsigned long>(::GetCurrentProcessId()),
                  counter++);
    return name;
}

TemporaryMark::TemporaryMark(std::intptr_t, const std::string& name) {
    const std::wstring path = windows::widen(name);
    if (path.empty() || path.size() >= std::size(slots[0].path)) return;
    for (int i = 0; i < slotCount; ++i) {
        int expected = freeSlot;
        if (!slots[i].state.compare_exchange_strong(expected, filling, std::memory_order_acquire)) continue;
        path.copy(slots[i].path, path.size());
        slots[i].path[path.size()] = L'\0';
        slots[i].state.store(marked, std::memory_order_release);
        slot_ = i;
        return;
    }
}

TemporaryMark& TemporaryMark::operator=(TemporaryMark&& other) noexcept {
    if (this != &other) {
        clear();
        slot_ = other.slot_;
        other.slot_ = -1;
    }
    return *this;
}

void TemporaryMark::clear() {
    if (slot_ >= 0) slots[slot_].state.store(freeSlot, std::memory_order_release);
    slot_ = -1;
}

// Windows has no file-size signal; a console's Ctrl-C, Ctrl-Break and close remove
// the marked files first.
void installSignalHandling() { ::SetConsoleCtrlHandler(removeTemporaries, TRUE); }

}  // namespace romdig
