/*
 * Converts text between UTF-8 and UTF-16 and turns Windows error codes into errno-style values.
 * Each conversion calls the Win32 converter twice: first with no buffer to learn the length, then
 * to fill a string of that size. A failure gives an empty string. Most errors map by a fixed
 * table. Where one Windows code covers two cases, the path is probed on disk to pick between them.
 */
#include "win_text.h"

#include "files.h"

#include <cerrno>
#include <windows.h>

namespace orderflip::platform {

std::wstring widen(std::string_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    // MB_ERR_INVALID_CHARS makes invalid UTF-8 give 0 here rather than replacement characters, so
    // the check below returns empty.
    const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
    return wide;
}

std::string narrow(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack.
constexpr DWORD diskQuotaExceeded = 1295;

// An empty path, the default, is never passed to the system; it reads as missing, so the probes
// below answer false.
DWORD attributesOf(const std::wstring& path) {
    return path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(path.c_str());
}

bool isFolder(const std::wstring& path) {
    const DWORD attributes = attributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Whether some folder part of `path` is an existing plain file.
bool throughAFile(const std::wstring& path) {
    // Walks up the parents from the right, and the nearest one that exists decides. For
    // "C:\a.txt\b\c", "C:\a.txt\b" is missing, then "C:\a.txt" exists as a file, so the answer is
    // true.
    std::wstring part = path;
    for (;;) {
        const auto slash = part.find_last_of(L"/\\");
        // A slash at index 0 leaves no parent to test, so the walk stops there.
        if (slash == std::wstring::npos || slash == 0) return false;
        part.resize(slash);
        const DWORD attributes = attributesOf(part);
        if (attributes != INVALID_FILE_ATTRIBUTES) return !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    }
}

}  // namespace

int errorFromWindows(unsigned long error, const std::wstring& path) {
    switch (error) {
    case ERROR_SUCCESS: return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return ENOENT;
    // Windows reports the same code whether a parent is missing or is a plain file; the walk tells
    // ENOENT from ENOTDIR.
    case ERROR_PATH_NOT_FOUND: return throughAFile(path) ? ENOTDIR : ENOENT;
    case ERROR_DIRECTORY: return ENOTDIR;
    // Opening a folder as a file is also reported as access denied, so an existing folder becomes
    // EISDIR.
    case ERROR_ACCESS_DENIED: return isFolder(path) ? EISDIR : EACCES;
    case ERROR_PRIVILEGE_NOT_HELD: return EPERM;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE: return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case diskQuotaExceeded: return quotaExceeded;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_FILE_TOO_LARGE: return EFBIG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED: return ENOSYS;
    // Any code not listed falls back to EIO.
    default: return EIO;
    }
}

int lastError(const std::wstring& path) {
    return errorFromWindows(::GetLastError(), path);
}

}  // namespace orderflip::platform
