/*
 * Windows versions of the file operations the shared code uses: a NativeFile is a HANDLE kept as a
 * number, and system failures become errno-style codes through lastError and errorFromWindows.
 * Opening for reading or update accepts only regular disk files and returns their size. Reads and
 * writes then go to explicit offsets in chunks that report progress, and readWhole confirms
 * afterwards that the file neither shrank nor grew. renameNoReplace never replaces an existing
 * file, and linkThenUnlink undoes its link when the old name cannot be removed.
 */
#include "files.h"

#include "win_text.h"

#include <algorithm>
#include <cerrno>
#include <windows.h>

namespace orderflip {

using platform::lastError;
using platform::widen;

namespace {

HANDLE handleOf(NativeFile file) {
    return reinterpret_cast<HANDLE>(file);
}

NativeFile fileOf(HANDLE handle) {
    return reinterpret_cast<NativeFile>(handle);
}

// Others may read, write, rename or delete the file while it is open, as on POSIX.
constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Progress comes in steps of this size, small enough for a smooth bar.
constexpr std::size_t chunkSize = std::size_t{8} << 20;

// Splits the 64-bit offset into the OVERLAPPED halves, so reads and writes go to that position;
// 0x100000010 gives Offset 0x10 and OffsetHigh 1.
OVERLAPPED at(std::uint64_t offset) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(offset);
    where.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return where;
}

}  // namespace

// The colon counts as well, so a drive prefix such as C:name ends at it.
bool isPathSeparator(char c) {
    return c == '/' || c == '\\' || c == ':';
}

int FileHandle::close() {
    if (!isOpen()) return 0;
    return ::CloseHandle(handleOf(release())) ? 0 : lastError();
}

int identify(NativeFile fd, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handleOf(fd), &info)) return lastError();
    identity.device = info.dwVolumeSerialNumber;
    // The volume serial number and the two halves of the file index stand in for POSIX device and
    // inode, so identity checks work the same way.
    identity.inode = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    identity.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    // 100-nanosecond steps since 1601.
    const std::uint64_t ticks =
        (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime;
    // Seconds stay counted from 1601, not 1970; 1234567891 ticks give 123 seconds and 4567891 ×
    // 100 = 456789100 nanoseconds.
    identity.modifiedSeconds = static_cast<std::int64_t>(ticks / 10000000);
    identity.modifiedNanoseconds = static_cast<long>(ticks % 10000000) * 100;
    const bool folder = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    // A folder, or a handle that is no disk file, such as a pipe or console, is not regular.
    identity.regular = !folder && ::GetFileType(handleOf(fd)) == FILE_TYPE_DISK;
    // Only the read-only attribute is there to go by: 0444 for read-only files, 0644 otherwise.
    identity.mode = info.dwFileAttributes & FILE_ATTRIBUTE_READONLY ? 0444 : 0644;
    return 0;
}

int identifyPath(const std::string& path, FileIdentity& identity) {
    const std::wstring name = widen(path);
    // No access at all, and folders allowed: only the identity is wanted.
    FileHandle file(fileOf(::CreateFileW(name.c_str(), 0, shareAll, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS, nullptr)));
    if (!file.isOpen()) return lastError(name);
    // Devices such as NUL exist but have no file information to give.
    if (::GetFileType(handleOf(file.get())) != FILE_TYPE_DISK) {
        // A device is found, not an error: success with an empty identity.
        identity = FileIdentity{};
        return 0;
    }
    return identify(file.get(), identity);
}

namespace {

int openPath(const std::string& path, DWORD access, FileHandle& file) {
    const std::wstring name = widen(path);
    // An empty wide name is reported as ENOENT rather than handed to CreateFileW.
    if (name.empty()) return ENOENT;
    file = FileHandle(fileOf(
        ::CreateFileW(name.c_str(), access, shareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
    return file.isOpen() ? 0 : lastError(name);
}

int openRegular(const std::string& path, DWORD access, FileHandle& file, std::uint64_t& size) {
    // Opened into a local handle, so `file` changes only after every check has passed.
    FileHandle opened;
    if (const int error = openPath(path, access, opened)) return error;
    // Devices such as NUL have no file information to give.
    if (::GetFileType(handleOf(opened.get())) != FILE_TYPE_DISK) return notRegularFile;
    FileIdentity identity;
    if (const int error = identify(opened.get(), identity)) return error;
    if (!identity.regular) return notRegularFile;
    size = identity.size;
    file = std::move(opened);
    return 0;
}

}  // namespace

FirstByte readFirstByte(const std::string& path) {
    FileHandle file;
    if (const int error = openPath(path, GENERIC_READ, file)) return {error, std::nullopt};
    // A device or pipe could keep a read waiting for ever.
    if (::GetFileType(handleOf(file.get())) != FILE_TYPE_DISK) return {notRegularFile, std::nullopt};
    std::uint8_t byte = 0;
    DWORD got = 0;
    if (!::ReadFile(handleOf(file.get()), &byte, 1, &got, nullptr)) return {lastError(), std::nullopt};
    // An empty file: success with no byte.
    if (got == 0) return {0, std::nullopt};
    return {0, byte};
}

int openForUpdate(const std::string& path, FileHandle& file, std::uint64_t& size) {
    return openRegular(path, GENERIC_READ | GENERIC_WRITE, file, size);
}

int openForReading(const std::string& path, FileHandle& file, std::uint64_t& size) {
    return openRegular(path, GENERIC_READ, file, size);
}

int openForOverwrite(const std::string& path, FileHandle& file) {
    // Unlike openForUpdate and openForReading, there is no disk-file check here.
    return openPath(path, GENERIC_WRITE, file);
}

int flushToDisk(NativeFile fd) {
    return ::FlushFileBuffers(handleOf(fd)) ? 0 : lastError();
}

namespace {

// Bytes at `offset`; 0 read at the end of the file.
int readAt(NativeFile fd, std::uint8_t* data, std::size_t length, std::uint64_t offset, std::size_t& got) {
    OVERLAPPED where = at(offset);
    DWORD read = 0;
    got = 0;
    if (!::ReadFile(handleOf(fd), data, static_cast<DWORD>(length), &read, &where)) {
        const DWORD error = ::GetLastError();
        // A read at or past the end may fail with ERROR_HANDLE_EOF instead of giving zero bytes;
        // both mean end of file here.
        return error == ERROR_HANDLE_EOF ? 0 : platform::errorFromWindows(error);
    }
    got = read;
    return 0;
}

}  // namespace

int readWhole(NativeFile fd, std::uint8_t* data, std::size_t length, const ByteProgress& progress) {
    std::size_t done = 0;
    while (done < length) {
        std::size_t got = 0;
        if (const int error = readAt(fd, data + done, std::min(length - done, chunkSize), done, got)) return error;
        // Zero bytes before `length` was reached: the file shrank since its length was taken.
        if (got == 0) return fileChanged;
        done += got;
        if (progress) progress(done);
    }
    // A file that grew since its length was taken would be converted only in part.
    std::uint8_t extra = 0;
    std::size_t got = 0;
    // One more byte at offset `length`; any byte there means the file grew.
    if (const int error = readAt(fd, &extra, 1, length, got)) return error;
    return got == 0 ? 0 : fileChanged;
}

int readStart(NativeFile fd, std::uint8_t* data, std::size_t length, std::size_t& got) {
    got = 0;
    while (got < length) {
        std::size_t read = 0;
        if (const int error = readAt(fd, data + got, length - got, got, read)) return error;
        // End of file stops the loop without error; `got` tells how much came, 3 of 16 for a
        // 3-byte file.
        if (read == 0) break;
        got += read;
    }
    return 0;
}

int writeExactly(NativeFile fd, const std::uint8_t* data, std::size_t length, std::uint64_t offset,
                 const ByteProgress& progress, std::size_t* written) {
    std::size_t done = 0;
    int error = 0;
    while (done < length) {
        const std::size_t want = std::min(length - done, chunkSize);
        OVERLAPPED where = at(offset + done);
        DWORD put = 0;
        if (!::WriteFile(handleOf(fd), data + done, static_cast<DWORD>(want), &put, &where)) {
            error = lastError();
            break;
        }
        // A write that succeeds with nothing written would loop for ever, so it becomes EIO.
        if (put == 0) {
            error = EIO;
            break;
        }
        done += put;
        if (progress) progress(done);
    }
    // Set on failure too, so that overwriteInPlace restores only this many bytes.
    if (written) *written = done;
    return error;
}

FileHandle holdWhileReplaced(const std::string&) {
    // An open file cannot be renamed over here; the rename frees the old blocks.
    return {};
}

bool isSymbolicLink(const std::string& path) {
    const std::wstring name = widen(path);
    if (name.empty()) return false;
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    // Any reparse point counts, not only symbolic links; a missing path gives false.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

int renameNoReplace(const std::string& from, const std::string& to) {
    const std::wstring source = widen(from);
    const std::wstring target = widen(to);
    if (source.empty() || target.empty()) return ENOENT;
    // Without MOVEFILE_REPLACE_EXISTING an existing target stops the move.
    if (::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return 0;
    const DWORD error = ::GetLastError();
    // A missing source is named in the error; any other failure names the target.
    return platform::errorFromWindows(error, error == ERROR_FILE_NOT_FOUND ? source : target);
}

int linkThenUnlink(const std::string& from, const std::string& to) {
    const std::wstring source = widen(from);
    const std::wstring target = widen(to);
    if (source.empty() || target.empty()) return ENOENT;
    // The new name comes first: `to` becomes a second link to the file at `from`.
    if (!::CreateHardLinkW(target.c_str(), source.c_str(), nullptr)) return lastError(source);
    if (!::DeleteFileW(source.c_str())) {
        const int error = lastError(source);
        ::DeleteFileW(target.c_str());
        return error;
    }
    return 0;
}

}  // namespace orderflip
