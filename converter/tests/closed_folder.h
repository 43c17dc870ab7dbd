// A folder that refuses new files while its existing files stay writable: not
// writable for a normal user, immutable for root. Tests skip where neither can be
// had (root on a file system without the flag, and Windows).
#pragma once

#include <string>

namespace orderflip::testing {

class ClosedFolder {
public:
    explicit ClosedFolder(std::string path);
    ~ClosedFolder();
    ClosedFolder(const ClosedFolder&) = delete;
    ClosedFolder& operator=(const ClosedFolder&) = delete;

    // False when the folder still takes new files.
    bool closed() const { return closed_; }

private:
    std::string path_;
    bool immutable_ = false;
    bool closed_ = false;
};

}  // namespace orderflip::testing
