// The registry of temporary files that a signal removes: fixed slots that a
// handler can read without taking a lock or allocating.
#include "process_signals.h"

#include "signal_slots.h"

namespace orderflip {

RemovedOnSignal::RemovedOnSignal(const platform::PathText& path) : slot_(platform::claimSlot(path)) {}

RemovedOnSignal& RemovedOnSignal::operator=(RemovedOnSignal&& other) noexcept {
    if (this != &other) {
        release();
        slot_ = other.slot_;
        other.slot_ = -1;
    }
    return *this;
}

void RemovedOnSignal::release() {
    if (slot_ >= 0) platform::freeSlot(slot_);
    slot_ = -1;
}

}  // namespace orderflip
