// What the system under test offers the tests. POSIX systems have symbolic links,
// FIFOs, permission bits, file-size limits and pipes named under /dev/fd; the Windows
// build (run under Wine) has none of them, and the tests that need them skip there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace romdig::test {

bool hasPosixFiles();

// In a test body: skips it, with the reason, where POSIX files are missing.
#define SKIP_WITHOUT_POSIX_FILES(what) \
    if (!::romdig::test::hasPosixFiles()) GTEST_SKIP() << what << " exist only on POSIX systems"

// A new empty folder in the system's temporary folder.
std::filesystem::path makeScratchFolder(const std::string& prefix);
bool makeFifo(const std::filesystem::path& path);
unsigned long processId();

// Makes writes fail for real while it lives: the kernel refuses bytes past `bytes`
// with EFBIG, even for root and even when overwriting existing bytes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    std::uint64_t previousSoft_ = 0;
    std::uint64_t previousHard_ = 0;
    void (*previousHandler_)(int) = nullptr;
};

// A pipe that a thread fills with `bytes` and then closes; path() names its reading end.
class FilledPipe {
public:
    explicit FilledPipe(std::vector<std::uint8_t> bytes);
    ~FilledPipe();
    FilledPipe(const FilledPipe&) = delete;
    FilledPipe& operator=(const FilledPipe&) = delete;
    std::string path() const;

private:
    std::vector<std::uint8_t> bytes_;
    int readEnd_ = -1;
    std::thread writer_;
};

}  // namespace romdig::test
