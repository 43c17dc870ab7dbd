#include "platform/temporary_files.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace romdig {

namespace {

// Filled by the thread that writes, read by the signal handler: the handler may only
// use async-signal-safe calls, so everything it needs lies in fixed storage.
struct Slot {
    std::atomic<int> state{0};  // free, being filled, or marked
    int folder = AT_FDCWD;
    char name[PATH_MAX] = {};
};
enum : int { freeSlot = 0, filling = 1, marked = 2 };

constexpr int slotCount = 8;
Slot slots[slotCount];

extern "C" void removeTemporariesAndStop(int signal) {
    const int saved = errno;
    for (Slot& slot : slots) {
        if (slot.state.load(std::memory_order_acquire) == marked) ::unlinkat(slot.folder, slot.name, 0);
    }
    // SA_RESETHAND has put the default action back; the signal stays blocked until
    // the handler returns, and then ends the process as it would have.
    ::raise(signal);
    errno = saved;
}

}  // namespace

std::string nextTemporaryName() {
    static std::atomic<unsigned> counter{0};
    char name[48];
    std::snprintf(name, sizeof name, ".romdig-%ld-%u.tmp", static_cast<long>(::getpid()), counter++);
    return name;
}

TemporaryMark::TemporaryMark(std::intptr_t folder, const std::string& name) {
    if (name.size() >= PATH_MAX) return;
    for (int i = 0; i < slotCount; ++i) {
        int expected = freeSlot;
        if (!slots[i].state.compare_exchange_strong(expected, filling, std::memory_order_acquire)) continue;
        slots[i].folder = static_cast<int>(folder);
        std::memcpy(slots[i].name, name.c_str(), name.size() + 1);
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

void installSignalHandling() {
    std::signal(SIGXFSZ, SIG_IGN);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = removeTemporariesAndStop;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace romdig
