/*
 * Provides the test platform hooks through POSIX calls: mkdtemp for scratch folders, mkfifo for
 * FIFOs, RLIMIT_FSIZE for write limits, and /dev/fd for pipe paths. FileSizeLimit and FilledPipe
 * take or change a resource in their constructors and give it back in their destructors, so each
 * should live only as long as the test step that needs it.
 */
#include "test_platform.h"

#include <csignal>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace romdig::test {

bool hasPosixFiles() { return true; }

std::filesystem::path makeScratchFolder(const std::string& prefix) {
    // mkdtemp replaces the six trailing X characters in place, so the pattern string itself
    // becomes the new folder's path.
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

bool makeFifo(const std::filesystem::path& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

unsigned long processId() { return static_cast<unsigned long>(::getpid()); }

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the test
    // process.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    previousSoft_ = limit.rlim_cur;
    previousHard_ = limit.rlim_max;
    // Only the soft limit is lowered; the hard limit is left as it was, so the destructor can
    // raise the soft limit back.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    const rlimit previous{previousSoft_, previousHard_};
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler_);
}

FilledPipe::FilledPipe(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
    int ends[2];
    if (::pipe(ends) != 0) throw std::runtime_error("pipe failed");
    readEnd_ = ends[0];
    // The bytes are written on a separate thread because a pipe holds only a bounded amount, and
    // the writes block until a reader drains it. Closing the write end afterwards gives the reader
    // end-of-file.
    writer_ = std::thread([this, writeEnd = ends[1]] {
        for (std::size_t done = 0; done < bytes_.size();) {
            const ssize_t n = ::write(writeEnd, bytes_.data() + done, bytes_.size() - done);
            // A failed or zero-length write ends the loop instead of retrying forever.
            if (n <= 0) break;
            done += std::size_t(n);
        }
        ::close(writeEnd);
    });
}

FilledPipe::~FilledPipe() {
    // The join waits for the writer to finish before the read end is closed.
    writer_.join();
    ::close(readEnd_);
}

// Names the read descriptor through /dev/fd, so code that opens files by path reads from the pipe.
std::string FilledPipe::path() const { return "/dev/fd/" + std::to_string(readEnd_); }

}  // namespace romdig::test
