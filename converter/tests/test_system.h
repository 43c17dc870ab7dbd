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

// Runs `program` with `arguments` and no display, standard output going to the
// file `output`; its exit status, or -1 when it could not be run.
int runProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string& output);

}  // namespace orderflip::testing
