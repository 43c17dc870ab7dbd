#include "safe_write.h"

#include "process_signals.h"
#include "win_text.h"

#include <atomic>
#include <cerrno>
#include <windows.h>

namespace orderflip {

using platform::lastError;
using platform::narrow;
using platform::widen;

namespace {

HANDLE handleOf(NativeFile file) {
    return reinterpret_cast<HANDLE>(file);
}

// `path` up to and with its last separator; empty for a bare name in the
// current folder.
std::wstring folderPrefix(const std::wstring& path) {
    const auto end = path.find_last_of(L"/\\:");
    return end == std::wstring::npos ? std::wstring() : path.substr(0, end + 1);
}

// The file a path finally names, through any symbolic links, so that the new
// contents replace that file and not the link.
int resolve(const std::wstring& path, std::wstring& resolved) {
    FileHandle file(reinterpret_cast<NativeFile>(
        ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)));
    if (!file.isOpen()) return lastError(path);
    const DWORD length = ::GetFinalPathNameByHandleW(handleOf(file.get()), nullptr, 0, FILE_NAME_NORMALIZED);
    if (length == 0) {
        resolved = path;  // no final name to be had: the path as given
        return 0;
    }
    std::wstring name(length, L'\0');
    const DWORD written =
        ::GetFinalPathNameByHandleW(handleOf(file.get()), name.data(), length, FILE_NAME_NORMALIZED);
    if (written == 0 || written >= length) {
        resolved = path;
        return 0;
    }
    name.resize(written);
    resolved = std::move(name);
    return 0;
}

// A new, empty file in the folder of `prefix`, removed by an interruption while
// `guard` lives; its name goes to `tempPath`.
int createTemporary(const std::wstring& prefix, FileHandle& file, std::wstring& tempPath, RemovedOnSignal& guard) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const unsigned long long tag = (static_cast<unsigned long long>(::GetCurrentProcessId()) << 32) ^
                                       (::GetTickCount64() << 8) ^ counter++;
        wchar_t suffix[24];
        // Six characters, as the POSIX side's mkstemp gives: one pattern everywhere.
        ::wsprintfW(suffix, L"%06llx", tag & 0xFFFFFFull);
        std::wstring name = prefix + L".orderflip-" + suffix;
        const HANDLE handle =
            ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            file = FileHandle(reinterpret_cast<NativeFile>(handle));
            guard = RemovedOnSignal(name);
            tempPath = std::move(name);
            return 0;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return platform::errorFromWindows(error, prefix.empty() ? L"." : prefix);
    }
    return EEXIST;
}

// Gives the new temporary file `data` and flushes it. On failure it is removed.
int fillTemporary(FileHandle& file, const std::wstring& tempPath, const std::uint8_t* data, std::size_t length,
                  const ByteProgress& progress) {
    const int error = writeAndClose(file, data, length, progress);
    if (error != 0) ::DeleteFileW(tempPath.c_str());
    return error;
}

// The temporary file takes the name `target`, replacing a file there or not; the
// move itself reaches the disk before it returns. On failure it is removed.
int moveIntoPlace(const std::wstring& tempPath, const std::wstring& target, bool replace) {
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (::MoveFileExW(tempPath.c_str(), target.c_str(), flags)) return 0;
    const int error = lastError(target);
    ::DeleteFileW(tempPath.c_str());
    return error;
}

// `data` as the file `path`, by way of a temporary file beside it that then takes
// the name, replacing a file there or not.
int writeThroughTemporary(const std::string& path, const std::uint8_t* data, std::size_t length,
                          const ByteProgress& progress, bool replace, const FileIdentity* old = nullptr) {
    const std::wstring name = widen(path);
    if (name.empty()) return ENOENT;
    FileHandle temp;
    std::wstring tempPath;
    RemovedOnSignal guard;
    if (const int error = createTemporary(folderPrefix(name), temp, tempPath, guard)) return error;
    if (const int error = fillTemporary(temp, tempPath, data, length, progress)) return error;
    // The file found at the start is replaced, and only that one.
    if (old) {
        if (const int error = checkUnchanged(path, *old)) {
            ::DeleteFileW(tempPath.c_str());
            return error;
        }
    }
    return moveIntoPlace(tempPath, name, replace);
}

bool folderRefusesNewFiles(int error) {
    return error == EACCES || error == EPERM;
}

}  // namespace

ReplaceResult replaceContents(const std::string& path, std::uint8_t* data, std::size_t length,
                              const RestoreOld& restore, const FileIdentity* expected, const ByteProgress& progress) {
    ReplaceResult result;
    std::wstring target;
    const std::wstring name = widen(path);
    if (name.empty()) {
        result.error = ENOENT;
        return result;
    }
    if ((result.error = resolve(name, target))) return result;

    FileHandle temp;
    std::wstring tempPath;
    RemovedOnSignal guard;
    result.error = createTemporary(folderPrefix(target), temp, tempPath, guard);
    if (folderRefusesNewFiles(result.error))
        return overwriteInPlace(narrow(target), data, length, restore, expected, progress);
    if (result.error != 0) return result;
    if ((result.error = fillTemporary(temp, tempPath, data, length, progress))) return result;
    // The new file keeps the old one's hidden, system and archive marks, as on
    // POSIX it keeps the permissions.
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                               FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        if (attributes & kept) ::SetFileAttributesW(tempPath.c_str(), attributes & kept);
    }

    // The last moment to find that someone else changed the file meanwhile.
    if (expected && (result.error = checkUnchanged(narrow(target), *expected))) {
        ::DeleteFileW(tempPath.c_str());
        return result;
    }
    result.error = moveIntoPlace(tempPath, target, true);
    return result;
}

int writeFileAtomically(const std::string& path, const std::uint8_t* data, std::size_t length, const FileIdentity&,
                        const ByteProgress& progress) {
    // Only a regular file is ever replaced; a name that was free is never taken
    // from a file that appeared meanwhile.
    FileIdentity old;
    const int lookup = identifyPath(path, old);
    if (lookup == 0 && !old.regular) return notRegularFile;
    if (lookup != 0 && lookup != ENOENT) return lookup;
    return lookup == 0 ? writeThroughTemporary(path, data, length, progress, true, &old)
                       : writeThroughTemporary(path, data, length, progress, false);
}

int writeNewFile(const std::string& path, const std::uint8_t* data, std::size_t length, FileMode,
                 const ByteProgress& progress) {
    return writeThroughTemporary(path, data, length, progress, false);
}

}  // namespace orderflip
