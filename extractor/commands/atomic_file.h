// Whole-file writes for the commands that write an image, that never leave a
// half-written file under its name and never write through anything but a regular
// file: the data goes into a new file in the target's folder, which takes the name
// only when it is whole.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <span>
#include <string>

#include "image.h"

namespace romdig {

enum class AtomicWriteStatus {
    written,
    exists,      // something is under the name and replacing was not asked for
    notRegular,  // a folder, FIFO, device or socket is under the name; never replaced
    failed,
};

struct AtomicWriteResult {
    AtomicWriteStatus status = AtomicWriteStatus::failed;
    int error = 0;  // errno of the failing call
};

struct AtomicWriteOptions {
    // Take the place of an existing regular file (or of a link, never followed). The
    // new file keeps the old one's permissions, less setuid, setgid and sticky bits,
    // and as root also its owner and group.
    bool replace = false;
    bool sync = false;  // flush the data to disk before it takes the name
    // Runs once the new file is whole, just before it takes the name: where an open or
    // mapped file cannot be renamed over (Windows), the caller lets go of it here.
    std::function<void()> beforeRename;
};

// What an output path holds before anything is written to it.
enum class OutputCheck {
    usable,      // nothing there, or a file that may be replaced
    exists,      // something there, and replacing was not asked for
    notRegular,  // a folder, FIFO, device or socket: refused, whatever `replace` says
};
OutputCheck checkOutput(const std::string& path, bool replace);

// "romdig: OUT exists; ..." style texts for a refused output, as the commands print them.
std::string outputRefusalText(const std::string& path, OutputCheck check);

// Writes the concatenation of `pieces` to `path`. Without `replace`, anything under
// `path`, also when it appears during the write, is left alone (exists). On any
// failure nothing new is left behind and `path` is as it was.
AtomicWriteResult writeFileAtomically(const std::string& path, std::span<const Bytes> pieces,
                                      const AtomicWriteOptions& options);

// The error text for an output that was not written ("OUT exists; ...", "cannot write
// OUT: ..."), or nothing when it was.
std::optional<std::string> unwrittenOutputText(const std::string& path, const AtomicWriteResult& result);

// Writes `bytes` as the whole file `path`, replacing a file there only with `replace`;
// false, with the reason printed to `err`, when nothing was written.
bool writeOutputFile(const std::string& path, Bytes bytes, bool replace, std::ostream& err);

}  // namespace romdig
