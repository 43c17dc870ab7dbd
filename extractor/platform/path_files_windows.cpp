/*
 * Windows side of the same path functions. Each UTF-8 name is widened to UTF-16 first, and an
 * empty result stands for a name no file can have. Queries go through GetFileAttributesW,
 * FindFirstFileW and handles opened only for attributes. New files are made through CreateFileW
 * with CREATE_NEW, and writeInPlace checks a single handle's own information before writing
 * through it. Windows errors reach callers as errno through setErrnoFromLastError.
 */
#include "platform/path_files.h"

#include <algorithm>
#include <cerrno>
#include <utility>
#include <windows.h>

#include "platform/utf16_windows.h"

namespace romdig {

namespace {

HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// The name in UTF-16; errno ENOENT when no file can have it.
std::wstring wide(const std::string& path) {
    std::wstring name = windows::widen(path);
    // Callers that see the empty name return at once, so errno has to be set here.
    if (name.empty()) errno = ENOENT;
    return name;
}

std::optional<DWORD> attributesOf(const std::string& path) {
    const std::wstring name = wide(path);
    if (name.empty()) return std::nullopt;
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        windows::setErrnoFromLastError();
        return std::nullopt;
    }
    return attributes;
}

}  // namespace

bool pathExists(const std::string& path) { return attributesOf(path).has_value(); }

PathKind pathKindOf(const std::string& path) {
    const auto attributes = attributesOf(path);
    if (!attributes) return PathKind::absent;
    // The link test comes before the folder test because a junction also carries the folder
    // attribute and must be reported as a link.
    if (isSymbolicLink(path)) return PathKind::link;
    if (*attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::other;
    // Device names (NUL, CON, COM1) and pipes are files of another type.
    HANDLE file = ::CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    // A name that has attributes but still cannot be opened is taken as regular.
    if (file == INVALID_HANDLE_VALUE) return PathKind::regular;
    const DWORD type = ::GetFileType(file);
    ::CloseHandle(file);
    // Only FILE_TYPE_DISK is an ordinary file; character devices and pipes report other types.
    return type == FILE_TYPE_DISK ? PathKind::regular : PathKind::other;
}

// A symbolic link or a junction; other reparse points (cloud placeholders,
// deduplicated files) are files in their own right.
bool isSymbolicLink(const std::string& path) {
    const std::wstring name = wide(path);
    // FindFirstFileW reads * and ? as wildcards and could report some other matching file, so such
    // names count as no link.
    if (name.empty() || name.find_first_of(L"*?") != std::wstring::npos) return false;
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW(name.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    ::FindClose(search);
    // For a reparse point the search reports its tag in dwReserved0.
    return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK || found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
}

std::optional<FileId> fileIdOf(const std::string& path) {
    const std::wstring name = wide(path);
    if (name.empty()) return std::nullopt;
    // Without FILE_FLAG_OPEN_REPARSE_POINT the open follows links, giving the target's id.
    // FILE_FLAG_BACKUP_SEMANTICS lets folders be opened too.
    HANDLE file = ::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(file, &info) != 0;
    ::CloseHandle(file);
    if (!known) return std::nullopt;
    // The id pairs the volume serial with the 64-bit file index built from its halves: high 2 and
    // low 5 give 0x200000005.
    return FileId{info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::optional<std::uint32_t> permissionsOf(const std::string&) { return std::nullopt; }

NewFile::NewFile(const std::string& path) {
    const std::wstring name = wide(path);
    // handle_ stays -1 on any failure, so isOpen() is false.
    if (name.empty()) return;
    // CREATE_NEW fails on any name that is taken, a link's included.
    HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // A taken name gives ERROR_FILE_EXISTS, which becomes EEXIST.
        windows::setErrnoFromLastError();
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
}

NewFile::~NewFile() {
    if (isOpen()) ::CloseHandle(handleOf(handle_));
}

bool NewFile::write(std::span<const std::uint8_t> data) {
    std::size_t done = 0;
    while (done < data.size()) {
        // WriteFile takes a DWORD count, so large data goes in chunks of at most 1 GiB; 3 GiB
        // takes three calls.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1u << 30));
        DWORD wrote = 0;
        if (!::WriteFile(handleOf(handle_), data.data() + done, chunk, &wrote, nullptr)) {
            windows::setErrnoFromLastError();
            return false;
        }
        if (wrote == 0) {
            errno = ENOSPC;
            return false;
        }
        done += wrote;
    }
    return true;
}

// There are no permission bits to set, so this always succeeds.
bool NewFile::setPermissions(std::uint32_t) { return true; }

bool NewFile::sync() {
    if (::FlushFileBuffers(handleOf(handle_))) return true;
    windows::setErrnoFromLastError();
    return false;
}

bool NewFile::close() {
    if (::CloseHandle(handleOf(std::exchange(handle_, -1)))) return true;
    windows::setErrnoFromLastError();
    return false;
}

int writeInPlace(const std::string& path, std::uint64_t offset, std::span<const std::uint8_t> data,
                 std::span<const std::uint8_t> previous, FileId expected) {
    const std::wstring name = wide(path);
    if (name.empty()) return ENOENT;
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of its target, so the reparse-point
    // check below turns it away with EINVAL.
    HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        windows::setErrnoFromLastError();
        return errno;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const std::uint64_t end = offset + data.size();
    int error = 0;
    // The checks use the open handle's information, so they describe the file that will be
    // written. They come in the same order as on POSIX: kind and size, read-only, then identity.
    if (!::GetFileInformationByHandle(file, &info)) {
        windows::setErrnoFromLastError();
        error = errno;
    } else if ((info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
               ::GetFileType(file) != FILE_TYPE_DISK ||
               ((std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow) < end) {
        error = EINVAL;
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
        error = EACCES;
    } else if (FileId{info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow} !=
               expected) {
        error = notTheExpectedFile;
    }
    if (error == 0) {
        OVERLAPPED at{};
        // The 64-bit offset is split into two DWORDs: 0x100000010 gives Offset 0x10 and OffsetHigh
        // 1.
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD wrote = 0;
        if (!::WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &wrote, &at) || wrote != data.size()) {
            windows::setErrnoFromLastError();
            // A call that reports success with fewer bytes also lands here. Only when some bytes
            // were written is `previous` written back at the same offset.
            error = errno ? errno : EIO;
            if (wrote > 0) {
                DWORD undone = 0;
                ::WriteFile(file, previous.data(), static_cast<DWORD>(previous.size()), &undone, &at);
            }
        } else if (!::FlushFileBuffers(file)) {
            windows::setErrnoFromLastError();
            error = errno;
        }
    }
    ::CloseHandle(file);
    return error;
}

bool removeFile(const std::string& path) {
    const std::wstring name = wide(path);
    // An unusable name fails with errno ENOENT, set by wide().
    if (name.empty()) return false;
    if (::DeleteFileW(name.c_str())) return true;
    windows::setErrnoFromLastError();
    return false;
}

namespace {

bool moveFile(const std::string& from, const std::string& to, DWORD flags) {
    const std::wstring source = wide(from);
    const std::wstring target = wide(to);
    // If either name is unusable, the move fails with ENOENT before it is tried.
    if (source.empty() || target.empty()) return false;
    if (::MoveFileExW(source.c_str(), target.c_str(), flags)) return true;
    windows::setErrnoFromLastError();
    return false;
}

}  // namespace

bool renameReplacing(const std::string& from, const std::string& to) {
    // MOVEFILE_REPLACE_EXISTING lets the move overwrite a file already under `to`.
    return moveFile(from, to, MOVEFILE_REPLACE_EXISTING);
}

// Without MOVEFILE_REPLACE_EXISTING the move fails when anything is under `to`.
bool renameNoReplace(const std::string& from, const std::string& to) { return moveFile(from, to, 0); }

unsigned long processId() { return ::GetCurrentProcessId(); }

// The standard library's path holds UTF-16 on Windows, so the name is widened on the way in and
// narrowed on the way out.
std::filesystem::path toPath(const std::string& utf8) { return windows::widen(utf8); }

std::string fromPath(const std::filesystem::path& path) { return windows::narrow(path.wstring()); }

}  // namespace romdig
