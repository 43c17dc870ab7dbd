// A file that cannot be opened for writing: read-only for a normal user,
// immutable for root. Tests skip where neither can be had.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orderflip::testing {

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(std::string path) : path_(std::move(path)) {
        ::chmod(path_.c_str(), 0444);
        if (::geteuid() == 0) immutable_ = setImmutable(true);
        const int fd = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
        readOnly_ = fd < 0;
        if (fd >= 0) ::close(fd);
    }
    ~ReadOnlyFile() {
        if (immutable_) setImmutable(false);
        ::chmod(path_.c_str(), 0644);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // False when the file still opens for writing.
    bool readOnly() const { return readOnly_; }

private:
    bool setImmutable(bool on) {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    std::string path_;
    bool immutable_ = false;
    bool readOnly_ = false;
};

}  // namespace orderflip::testing
