// Whole-file writes that never leave a half-written file behind: a temporary file in
// the target's folder, renamed into place.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "image.h"

namespace romdig {

enum class AtomicWriteStatus { written, exists, failed };

struct AtomicWriteResult {
    AtomicWriteStatus status = AtomicWriteStatus::failed;
    int error = 0;  // errno of the failing call
};

struct AtomicWriteOptions {
    bool replace = false;            // rename over an existing `path` (a symlink there is replaced, never followed)
    bool sync = false;               // flush the data to disk before the rename
    std::optional<std::uint32_t> mode;  // permissions of the new file; default: 0666 less the umask
    // Runs once the temporary file is whole, just before the rename: where an open or
    // mapped file cannot be renamed over (Windows), the caller lets go of it here.
    std::function<void()> beforeRename;
};

// Writes the concatenation of `pieces` to `path`. Without `replace`, an existing `path`
// (whatever it is) is left alone and the result says `exists`. On any failure the
// temporary file is removed and `path` is as it was.
AtomicWriteResult writeFileAtomically(const std::string& path, std::span<const Bytes> pieces,
                                      const AtomicWriteOptions& options);

}  // namespace romdig
