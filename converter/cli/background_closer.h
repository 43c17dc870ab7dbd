// Closes files on one worker thread. Closing the last handle of an image that was
// replaced frees its blocks, which on some file systems waits for the device; the
// next image need not wait with it.
#pragma once

#include "files.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace orderflip::cli {

class BackgroundCloser {
public:
    BackgroundCloser() = default;
    // Waits until every file handed over is closed.
    ~BackgroundCloser();
    BackgroundCloser(const BackgroundCloser&) = delete;
    BackgroundCloser& operator=(const BackgroundCloser&) = delete;

    void close(FileHandle file);
    // Returns once every file handed over so far is closed, and its blocks freed.
    void waitUntilIdle();

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<FileHandle> pending_;
    bool closing_ = false;  // the worker holds a file taken from pending_
    bool stopping_ = false;
    std::thread worker_;  // started with the first file, one for the whole run
};

}  // namespace orderflip::cli
