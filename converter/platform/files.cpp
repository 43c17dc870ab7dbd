// The parts of the file operations that are the same on every system: owning a
// handle, and telling whether a file changed. The rest is in the platform folders.
#include "files.h"

namespace orderflip {

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.release();
    }
    return *this;
}

FileHandle::~FileHandle() {
    close();
}

NativeFile FileHandle::release() {
    const NativeFile fd = fd_;
    fd_ = platform::noFile;
    return fd;
}

bool unchangedSince(const FileIdentity& earlier, const FileIdentity& now) {
    return earlier.device == now.device && earlier.inode == now.inode && earlier.size == now.size &&
           earlier.modifiedSeconds == now.modifiedSeconds && earlier.modifiedNanoseconds == now.modifiedNanoseconds;
}

}  // namespace orderflip
