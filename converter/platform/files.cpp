// The parts of the file operations that are the same on every system: owning a
// handle, telling whether a file changed, and writing a file whole. The rest is in
// the platform folders.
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

int checkUnchanged(const std::string& path, const FileIdentity& expected) {
    FileIdentity now;
    if (const int error = identifyPath(path, now)) return error;
    return unchangedSince(expected, now) ? 0 : fileReplaced;
}

int writeAndClose(FileHandle& file, const std::uint8_t* data, std::size_t length, const ByteProgress& progress) {
    int error = writeExactly(file.get(), data, length, 0, progress);
    if (error != 0) {
        file.close();
        return error;
    }
    error = flushToDisk(file.get());
    const int closeError = file.close();
    return error != 0 ? error : closeError;
}

}  // namespace orderflip
