#include "process_signals.h"

#include "signal_slots.h"

#include <csignal>
#include <unistd.h>

namespace orderflip {

namespace {

// Only async-signal-safe calls: unlink, sigaction, raise.
extern "C" void removeTemporariesAndEnd(int signal) {
    platform::PathSlot* slots = platform::pathSlots();
    for (int i = 0; i < platform::slotCount; ++i) {
        if (slots[i].state.load() == platform::PathSlot::Ready) ::unlink(slots[i].path);
    }
    // The default action then ends the program as the signal would have, so the
    // parent sees the signal and not an exit status.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

void removeOn(int signal) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    // A signal ignored at start (nohup, a background job) stays ignored.
    if (current.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = removeTemporariesAndEnd;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

}  // namespace

void prepareProcess() {
    std::signal(SIGXFSZ, SIG_IGN);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) removeOn(signal);
}

}  // namespace orderflip
