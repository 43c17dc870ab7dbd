// What the tests need of the system they run on, with a POSIX and a Windows side:
// tests ask here instead of calling the system, and skip what it cannot do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orderflip::testing {

unsigned long processId();

// A path that opens as a device, not a file.
std::string nullDevice();

// POSIX permission bits, which Windows has not.
bool hasPermissionBits();
unsigned permissionsOf(const std::string& path);
void setPermissions(const std::string& path, unsigned mode);

// The hidden mark of Windows files; markHidden is false where there is none.
bool markHidden(const std::string& path);
bool isHidden(const std::string& path);

// Gives the file `size` bytes without writing them (a sparse file where the
// file system has them); false when the system refuses.
bool resizeFile(const std::string& path, std::uint64_t size);

// Whether FileSizeLimit can make writes fail.
bool canLimitFileSize();

struct ProgramRun {
    int status = -1;  // the exit status; -1 when it did not exit or could not be run
    int signal = 0;   // the signal that ended it, where there are signals
    std::string out, err;
};

// Runs `program` with `arguments`, with no display and nothing of this process's
// environment but a plain PATH, and collects its standard output and error. With
// a `fileSizeLimit`, the program runs under that limit with SIGXFSZ at its
// default action, where the system has both.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      std::uint64_t fileSizeLimit = 0);

// Mounts a fresh, empty file system of about `bytes` on the folder `path`; false
// where this process may not mount one.
bool mountSmallDisk(const std::string& path, std::uint64_t bytes);
void unmountSmallDisk(const std::string& path);

// Owner and group of a file, and setting them; false where files have none or
// this process may not give them away.
bool ownerOf(const std::string& path, unsigned& owner, unsigned& group);
bool setOwner(const std::string& path, unsigned owner, unsigned group);

}  // namespace orderflip::testing
