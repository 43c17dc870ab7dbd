// MD5 and SHA-1 of whole images, as lowercase hex, the form published hash lists use.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "image.h"

namespace romdig {

// Empty for a hash that was not asked for.
struct ImageDigests {
    std::string md5, sha1;
};

struct DigestChoice {
    bool md5 = true, sha1 = true;
};

// The chosen hashes of bytes that become final front to back, each on a thread of its
// own that follows the caller's progress, so that hashing overlaps making the bytes.
class StreamingDigests {
public:
    explicit StreamingDigests(DigestChoice choice = {});
    // Stops the threads; their hashes are dropped unless finish() was called.
    ~StreamingDigests();
    StreamingDigests(const StreamingDigests&) = delete;
    StreamingDigests& operator=(const StreamingDigests&) = delete;

    // `finalPrefix` is final and stays where it is; each call's prefix extends the last.
    void advance(Bytes finalPrefix);
    // The hashes of the last prefix advanced to, once the threads have caught up.
    ImageDigests finish();

private:
    void follow(int kind, std::string& result);
    void stop();

    std::mutex mutex_;
    std::condition_variable changed_;
    Bytes published_;
    bool finished_ = false;
    bool abandoned_ = false;
    ImageDigests results_;
    std::thread md5_, sha1_;
};

// The chosen hashes at once, each on its own thread.
ImageDigests digestImage(Bytes data, DigestChoice choice = {});

}  // namespace romdig
