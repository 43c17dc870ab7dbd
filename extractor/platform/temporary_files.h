// romdig's temporary files: one name pattern, and their removal when a signal stops
// the process in the middle of a write.
#pragma once

#include <cstdint>
#include <string>

namespace romdig {

// The next name of the one pattern romdig gives its temporary files:
// ".romdig-<process id>-<counter>.tmp". Short, so that it fits beside a file whose
// own name is as long as the file system allows.
std::string nextTemporaryName();

// Marks a temporary file as being written while it lives: a stop by SIGINT, SIGTERM
// or SIGHUP (Ctrl-C, Ctrl-Break or a closed console on Windows) removes it first.
// `folder` is the folder's descriptor on POSIX systems, where `name` lies inside it;
// on Windows it is unused and `name` is the full path. Marks are few at a time; when
// none is free, the file is simply not removed on a stop.
class TemporaryMark {
public:
    TemporaryMark() = default;
    TemporaryMark(std::intptr_t folder, const std::string& name);
    TemporaryMark(TemporaryMark&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
    TemporaryMark& operator=(TemporaryMark&& other) noexcept;
    TemporaryMark(const TemporaryMark&) = delete;
    TemporaryMark& operator=(const TemporaryMark&) = delete;
    ~TemporaryMark() { clear(); }

    // The file is gone or has its final name: a stop leaves it alone.
    void clear();

private:
    int slot_ = -1;
};

// Once, at the start of the program: over-limit writes fail with EFBIG instead of
// SIGXFSZ ending the process, and the marked temporary files are removed before a
// SIGINT, SIGTERM or SIGHUP ends it as it would have without the handler. A signal
// that was ignored when the program started stays ignored.
void installSignalHandling();

}  // namespace romdig
