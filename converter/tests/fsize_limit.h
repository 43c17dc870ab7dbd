// Makes writes fail for real: a file-size limit makes the kernel refuse bytes past
// it with EFBIG, even for root and even when overwriting existing bytes, and sends
// SIGXFSZ, which kills a program that does not ignore it. Does nothing where
// canLimitFileSize() is false.
#pragma once

#include <cstdint>
#include <functional>

namespace orderflip::testing {

// Sets the limit for this process while it lives. Only inside runInChild: the
// signal is left as the process has it.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    std::uint64_t previousSoft_ = 0;
};

// Runs `body` in a child process that starts with SIGXFSZ at its default action
// and then prepares itself as orderflip's entry points do (prepareProcess), so a
// write past a FileSizeLimit that the program would not survive kills the child.
// The test fails when a check inside `body` failed, and when the child does not
// end normally, or, with `expectedSignal`, does not end by that signal. Where the
// system has no such limit, `body` runs here.
void runInChild(const std::function<void()>& body, int expectedSignal = 0);

}  // namespace orderflip::testing
