/*
 * Holds the fixed table of temporary paths the signal handlers read: claimSlot reserves a Free
 * slot by compare-exchange, copies the path while it reads Filling, then publishes it as Ready;
 * freeSlot makes it Free again.
 */
#include "signal_slots.h"

#include <algorithm>

namespace orderflip::platform {

static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only read lock-free atomics");

namespace {

// Initialised before any code runs, so a handler never meets it half made.
constinit PathSlot slots[slotCount];

}  // namespace

PathSlot* pathSlots() {
    return slots;
}

int claimSlot(const PathText& path) {
    // A path of exactly slotLength is refused too, since the terminator needs one character.
    if (path.size() >= slotLength) return -1;
    for (int i = 0; i < slotCount; ++i) {
        int expected = PathSlot::Free;
        if (!slots[i].state.compare_exchange_strong(expected, PathSlot::Filling)) continue;
        std::copy(path.begin(), path.end(), slots[i].path);
        slots[i].path[path.size()] = 0;
        slots[i].state.store(PathSlot::Ready);
        return i;
    }
    return -1;
}

void freeSlot(int slot) {
    pathSlots()[slot].state.store(PathSlot::Free);
}

}  // namespace orderflip::platform
