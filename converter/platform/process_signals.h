// How the process meets the signals that can end it in the middle of a write:
// a file-size limit makes writes fail instead of killing the program, and an
// interruption removes the temporary file being written before the program ends.
#pragma once

#include "native.h"

namespace orderflip {

// Called first thing by every entry point. SIGXFSZ is ignored, so that a write
// past a file-size limit fails with EFBIG and takes the normal failure path.
// SIGINT, SIGTERM and SIGHUP (Ctrl+C and the console closing, on Windows) remove
// every temporary file registered below and then end the program as they would
// have. Signals that were ignored at start stay ignored.
void prepareProcess();

// While it lives, an interruption removes the file `path`. Paths too long for
// the fixed room a signal handler can use, or more temporary files at once than
// it keeps, are not covered; nothing else changes for them.
class RemovedOnSignal {
public:
    RemovedOnSignal() = default;
    explicit RemovedOnSignal(const platform::PathText& path);
    RemovedOnSignal(RemovedOnSignal&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
    RemovedOnSignal& operator=(RemovedOnSignal&& other) noexcept;
    RemovedOnSignal(const RemovedOnSignal&) = delete;
    RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;
    ~RemovedOnSignal() { release(); }

    // The file has its final name, or is gone: nothing to remove any more.
    void release();

private:
    int slot_ = -1;
};

}  // namespace orderflip
