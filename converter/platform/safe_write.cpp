// Writing over a file's own bytes, with the old ones put back after a failure:
// the same steps on every system, on the file operations of the platform folders.
#include "safe_write.h"

namespace orderflip {

ReplaceResult overwriteInPlace(const std::string& path, std::uint8_t* data, std::size_t length,
                               const RestoreOld& restore, const FileIdentity* expected,
                               const ByteProgress& progress) {
    ReplaceResult result;
    result.inPlace = true;
    FileHandle file;
    if ((result.error = openForOverwrite(path, file))) return result;
    if (expected) {
        FileIdentity now;
        if (const int error = identify(file.get(), now)) {
            result.error = error;
            return result;
        }
        if (!unchangedSince(*expected, now)) {
            result.error = fileReplaced;
            return result;
        }
    }
    std::size_t written = 0;
    result.error = writeExactly(file.get(), data, length, 0, progress, &written);
    if (result.error == 0) {
        if ((result.error = flushToDisk(file.get())) == 0) return result;
        // Nobody can tell which of the bytes reached the disk: put back all of them.
        written = length;
    }
    if (written == 0) return result;
    restore(data, written);
    result.restoreError = writeExactly(file.get(), data, written, 0);
    if (result.restoreError == 0) result.restoreError = flushToDisk(file.get());
    return result;
}

}  // namespace orderflip
