/*
 * Keeps a folder from taking new files for as long as the object lives. As root it sets the file
 * system's immutable flag on the folder, otherwise it drops the mode to 0555; either way it then
 * tries to create a file to learn whether the folder really refuses one. The destructor clears the
 * flag if it was set and puts the mode back to 0755.
 */
#include "closed_folder.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orderflip::testing {

namespace {

bool setImmutable(const std::string& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

bool takesNewFiles(const std::string& path) {
    const std::string probe = path + "/.probe";
    // O_EXCL makes the probe fail rather than reuse a file of that name.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

}  // namespace

ClosedFolder::ClosedFolder(std::string path) : path_(std::move(path)) {
    if (::geteuid() == 0) {
        immutable_ = setImmutable(path_, true);
    } else {
        ::chmod(path_.c_str(), 0555);
    }
    // Checked by trying, since root is not held back by the mode bits and the flag may be refused.
    closed_ = !takesNewFiles(path_);
}

ClosedFolder::~ClosedFolder() {
    if (immutable_) setImmutable(path_, false);
    ::chmod(path_.c_str(), 0755);
}

}  // namespace orderflip::testing
