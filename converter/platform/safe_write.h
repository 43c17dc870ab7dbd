// Writing a whole file so that a failure never leaves it half old, half new: the
// new contents go to a temporary file beside it, reach the disk, and only then
// take its name. Temporary files are named ".orderflip-" and six more characters,
// and an interruption removes them (process_signals.h).
#pragma once

#include "files.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace orderflip {

// Turns at least the first `length` bytes of the new contents back into the old
// ones, in place.
using RestoreOld = std::function<void(std::uint8_t* data, std::size_t length)>;

struct ReplaceResult {
    int error = 0;          // 0: the file holds the new contents, flushed to disk
    bool inPlace = false;   // the folder takes no new file, so the old bytes were overwritten
    int restoreError = 0;   // in place, after a failure: why the old bytes could not be put back

    // After a failure: the file is exactly as it was before.
    bool untouched() const { return error != 0 && restoreError == 0; }
};

// Gives the file at `path` (or, for a symbolic link, the file it names) the
// contents `data`: written to a temporary file in the same folder with the file's
// permissions (without set-id and sticky bits) and, where allowed, its owner and
// group, flushed, and renamed over it (on Windows MoveFileExW with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH). Any failure leaves the file as it was.
// When `expected` is given and the file is no longer that one, unchanged, nothing
// is written (fileReplaced).
// When the folder does not allow a new file, the bytes are written over the old
// ones instead; on a failure there `restore` turns the bytes already written back
// into the old ones, which are written again, and restoreError says whether that
// worked. `data` may be changed by `restore`.
ReplaceResult replaceContents(const std::string& path, std::uint8_t* data, std::size_t length,
                              const RestoreOld& restore, const FileIdentity* expected = nullptr,
                              const ByteProgress& progress = {});

// The fallback of replaceContents: `data` written over the old bytes of `path`
// and flushed; after a failure the bytes already written are turned back by
// `restore` and written again.
ReplaceResult overwriteInPlace(const std::string& path, std::uint8_t* data, std::size_t length,
                               const RestoreOld& restore, const FileIdentity* expected = nullptr,
                               const ByteProgress& progress = {});

// Writes `data` as the file `path` (a backup) with the permissions of `like`
// without set-id and sticky bits, and its owner and group where the system
// allows. An existing regular file at `path` is replaced only once the new one is
// whole and on disk, and only while it is still the file found at the start
// (fileReplaced otherwise); a name that was free is never taken from a file that
// appeared meanwhile (EEXIST); anything else at `path` is refused
// (notRegularFile). On a failure an earlier file at `path` stays as it was and
// nothing else is left behind.
int writeFileAtomically(const std::string& path, const std::uint8_t* data, std::size_t length,
                        const FileIdentity& like, const ByteProgress& progress = {});

// Writes `data` as the new file `path`: to a temporary file in the same folder,
// flushed, then given the name without ever replacing a file there (EEXIST then).
// Permissions are `mode` as the umask leaves them, as for any new file. On a
// failure nothing is left behind.
int writeNewFile(const std::string& path, const std::uint8_t* data, std::size_t length, FileMode mode,
                 const ByteProgress& progress = {});

}  // namespace orderflip
