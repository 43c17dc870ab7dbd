// The slots behind RemovedOnSignal, shared by the POSIX and Windows handlers: a
// fixed table of paths, each published by an atomic state so that a handler
// running on any thread reads only whole paths.
#pragma once

#include "native.h"

#include <atomic>
#include <cstddef>

namespace orderflip::platform {

inline constexpr int slotCount = 8;
inline constexpr std::size_t slotLength = 4096;  // characters, terminator included

struct PathSlot {
    enum State : int { Free, Filling, Ready };
    std::atomic<int> state{Free};
    PathChar path[slotLength];
};

PathSlot* pathSlots();

// A slot holding `path`, or -1 when none is free or the path is too long.
int claimSlot(const PathText& path);
void freeSlot(int slot);

}  // namespace orderflip::platform
