/*
 * One worker thread takes handed-over files from a queue in order and closes each outside the
 * lock, so callers do not wait on a slow close. waitUntilIdle blocks until the queue is empty and
 * no close is under way.
 */
#include "background_closer.h"

namespace orderflip::cli {

BackgroundCloser::~BackgroundCloser() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (worker_.joinable()) worker_.join();
}

void BackgroundCloser::close(FileHandle file) {
    if (!file.isOpen()) return;
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(file));
    }
    if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
    wake_.notify_one();
}

void BackgroundCloser::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return pending_.empty() && !closing_; });
}

void BackgroundCloser::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
        // Only a stop with an empty queue ends the worker, so files handed over before destruction
        // are still closed.
        if (pending_.empty()) return;
        FileHandle file = std::move(pending_.front());
        pending_.pop_front();
        closing_ = true;
        lock.unlock();
        file.close();
        lock.lock();
        closing_ = false;
        if (pending_.empty()) idle_.notify_all();
    }
}

}  // namespace orderflip::cli
