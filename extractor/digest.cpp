/*
 * Computes the chosen hashes of bytes that become final front to back, with one worker thread per
 * hash. advance() publishes a longer final prefix under the mutex and wakes the workers. Each
 * worker hashes only the bytes past what it has already hashed. finish() marks the end, joins the
 * workers and returns their hex strings.
 */
#include "digest.h"

#include "platform/hash.h"

namespace romdig {

StreamingDigests::StreamingDigests(DigestChoice choice) {
    if (choice.md5) md5_ = std::thread([this] { follow(0, results_.md5); });
    if (choice.sha1) sha1_ = std::thread([this] { follow(1, results_.sha1); });
}

StreamingDigests::~StreamingDigests() {
    {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
    }
    changed_.notify_all();
    stop();
}

void StreamingDigests::stop() {
    if (md5_.joinable()) md5_.join();
    if (sha1_.joinable()) sha1_.join();
}

void StreamingDigests::advance(Bytes finalPrefix) {
    {
        std::lock_guard lock(mutex_);
        published_ = finalPrefix;
    }
    changed_.notify_all();
}

ImageDigests StreamingDigests::finish() {
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    changed_.notify_all();
    stop();
    // results_ is read only after both workers are joined, so their writes to it are complete.
    return results_;
}

void StreamingDigests::follow(int kind, std::string& result) {
    platform::Hasher hasher(kind == 0 ? platform::HashKind::md5 : platform::HashKind::sha1);
    std::size_t hashed = 0;
    for (;;) {
        Bytes ready;
        bool last = false;
        {
            std::unique_lock lock(mutex_);
            // A finish that brings no new bytes still wakes the worker, so its last pass hashes an
            // empty tail and ends the loop.
            changed_.wait(lock, [&] { return abandoned_ || finished_ || published_.size() > hashed; });
            if (abandoned_) return;
            ready = published_;
            last = finished_;
        }
        // Bytes below the published size no longer change: hash them without the lock.
        hasher.update(ready.subspan(hashed));
        hashed = ready.size();
        if (last) break;
    }
    result = hasher.finishHex();
}

ImageDigests digestImage(Bytes data, DigestChoice choice) {
    StreamingDigests digests(choice);
    digests.advance(data);
    return digests.finish();
}

}  // namespace romdig
