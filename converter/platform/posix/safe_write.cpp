#include "safe_write.h"

#include "process_signals.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orderflip {

namespace {

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a path finally names, through any symbolic links, so that the new
// contents replace that file and not the link.
int resolve(const std::string& path, std::string& resolved) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return errno;
    resolved = real;
    std::free(real);
    return 0;
}

// A new, empty, hidden file in `folder`, removed by an interruption while
// `guard` lives; its name goes to `tempPath`.
int createTemporary(const std::string& folder, FileHandle& file, std::string& tempPath, RemovedOnSignal& guard) {
    std::string name = folder + "/.orderflip-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    file = FileHandle(fd);
    guard = RemovedOnSignal(name);
    tempPath = std::move(name);
    return 0;
}

// Makes the rename itself last; a failure here leaves either file whole.
void flushFolder(const std::string& folder) {
    FileHandle dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}

// Gives the new temporary file `mode` without set-id and sticky bits, the owner
// and group of `owner` where allowed, and `data`, and flushes it. On failure it is
// removed.
int fillTemporary(FileHandle& file, const std::string& tempPath, const std::uint8_t* data, std::size_t length,
                  FileMode mode, const FileIdentity* owner, const ByteProgress& progress) {
    // Run as root, a copy of another user's file stays theirs. Elsewhere the
    // change is refused and the copy stays ours, as any new file would be.
    if (owner && ::fchown(file.get(), owner->owner, owner->group) != 0) {
        // Not allowed to give it away: nothing lost, the bits below still apply.
    }
    // After the owner: a set-id copy owned by root is what must never appear.
    int error = ::fchmod(file.get(), mode & 0777) == 0 ? 0 : errno;
    if (error == 0) {
        error = writeAndClose(file, data, length, progress);
    } else {
        file.close();
    }
    if (error != 0) ::unlink(tempPath.c_str());
    return error;
}

bool folderRefusesNewFiles(int error) {
    return error == EACCES || error == EPERM;
}

}  // namespace

ReplaceResult replaceContents(const std::string& path, std::uint8_t* data, std::size_t length,
                              const RestoreOld& restore, const FileIdentity* expected, const ByteProgress& progress) {
    ReplaceResult result;
    std::string target;
    if ((result.error = resolve(path, target))) return result;
    FileIdentity current;
    if ((result.error = identifyPath(target, current))) return result;
    const std::string folder = folderOf(target);

    FileHandle temp;
    std::string tempPath;
    RemovedOnSignal guard;
    result.error = createTemporary(folder, temp, tempPath, guard);
    if (folderRefusesNewFiles(result.error)) return overwriteInPlace(target, data, length, restore, expected, progress);
    if (result.error != 0) return result;
    if ((result.error = fillTemporary(temp, tempPath, data, length, current.mode, &current, progress))) return result;

    // The last moment to find that someone else changed the file meanwhile.
    if (expected) result.error = checkUnchanged(target, *expected);
    if (result.error == 0 && ::rename(tempPath.c_str(), target.c_str()) != 0) result.error = errno;
    if (result.error != 0) {
        ::unlink(tempPath.c_str());
        return result;
    }
    flushFolder(folder);
    return result;
}

int writeFileAtomically(const std::string& path, const std::uint8_t* data, std::size_t length,
                        const FileIdentity& like, const ByteProgress& progress) {
    // Only a regular file is ever replaced; a device, pipe or folder at `path`
    // stays as it is.
    FileIdentity old;
    const int lookup = identifyPath(path, old);
    if (lookup == 0 && !old.regular) return notRegularFile;
    if (lookup != 0 && lookup != ENOENT) return lookup;
    const bool replace = lookup == 0;

    const std::string folder = folderOf(path);
    FileHandle temp;
    std::string tempPath;
    RemovedOnSignal guard;
    if (const int error = createTemporary(folder, temp, tempPath, guard)) return error;
    if (const int error = fillTemporary(temp, tempPath, data, length, like.mode, &like, progress)) return error;
    // The file found at the start is replaced, and only that one; a name that
    // was free is never taken from a file that appeared meanwhile.
    int error = replace ? checkUnchanged(path, old) : 0;
    if (error == 0) {
        if (replace) error = ::rename(tempPath.c_str(), path.c_str()) == 0 ? 0 : errno;
        else error = renameNoReplace(tempPath, path);
    }
    if (error != 0) {
        ::unlink(tempPath.c_str());
        return error;
    }
    flushFolder(folder);
    return 0;
}

int writeNewFile(const std::string& path, const std::uint8_t* data, std::size_t length, FileMode mode,
                 const ByteProgress& progress) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const std::string folder = folderOf(path);
    FileHandle temp;
    std::string tempPath;
    RemovedOnSignal guard;
    if (const int error = createTemporary(folder, temp, tempPath, guard)) return error;
    if (const int error = fillTemporary(temp, tempPath, data, length, mode & ~mask, nullptr, progress)) return error;
    if (const int error = renameNoReplace(tempPath, path)) {
        ::unlink(tempPath.c_str());
        return error;
    }
    flushFolder(folder);
    return 0;
}

}  // namespace orderflip
