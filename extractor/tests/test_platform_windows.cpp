/*
 * Gives the Windows build the same hooks as POSIX. Scratch folders are named by process id and a
 * counter, while the FIFO, size-limit and pipe helpers do nothing.
 */
#include "test_platform.h"

#include <windows.h>

namespace romdig::test {

bool hasPosixFiles() { return false; }

std::filesystem::path makeScratchFolder(const std::string& prefix) {
    static unsigned counter = 0;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        const auto folder =
            base / (prefix + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(counter++));
        // create_directory returns false when the name is already taken, so the loop tries the
        // next counter value until a new folder is made.
        if (std::filesystem::create_directory(folder)) return folder;
    }
}

// Neither exists here; the tests that need them skip before asking.
bool makeFifo(const std::filesystem::path&) { return false; }

unsigned long processId() { return ::GetCurrentProcessId(); }

FileSizeLimit::FileSizeLimit(std::uint64_t) {}
FileSizeLimit::~FileSizeLimit() = default;

FilledPipe::FilledPipe(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
FilledPipe::~FilledPipe() = default;
std::string FilledPipe::path() const { return {}; }

}  // namespace romdig::test
