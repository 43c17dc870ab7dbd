#include "platform/output_folder.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <utility>
#include <windows.h>

#include "platform/utf16_windows.h"
#include "platform/windows_names.h"

namespace romdig {

namespace {

HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// A plain name inside the folder that Windows takes as it is.
bool isPlainName(const std::string& name) {
    return name.find('\0') == std::string::npos && isSafeWindowsName(name);
}

// Closes a handle on every path that does not close it itself.
struct Handle {
    HANDLE h;
    explicit Handle(HANDLE handle) : h(handle) {}
    ~Handle() {
        if (isOpen()) ::CloseHandle(h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool isOpen() const { return h != INVALID_HANDLE_VALUE; }
    bool close() { return ::CloseHandle(std::exchange(h, INVALID_HANDLE_VALUE)) != 0; }
};

struct Entry {
    bool regular = false;
    std::uint64_t size = 0;
    FileId id;
};

std::optional<Entry> entryOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info)) return std::nullopt;
    Entry entry;
    constexpr DWORD notAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    entry.regular = (info.dwFileAttributes & notAFile) == 0 && ::GetFileType(file) == FILE_TYPE_DISK;
    entry.size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    entry.id = {info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return entry;
}

enum class Lookup { found, absent, failed };

// What stands under `path`, looked at without following a link or junction.
Lookup lookUp(const std::wstring& path, Entry& entry) {
    Handle file(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                              nullptr));
    if (!file.isOpen()) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? Lookup::absent : Lookup::failed;
    }
    const auto found = entryOf(file.h);
    if (!found) return Lookup::failed;
    entry = *found;
    return Lookup::found;
}

HANDLE createExclusively(const std::wstring& path) {
    return ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
}

std::uint64_t writeAll(HANDLE file, std::span<const std::uint8_t> data) {
    std::uint64_t done = 0;
    while (done < data.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::uint64_t>(data.size() - done, 1u << 30));
        DWORD wrote = 0;
        if (!::WriteFile(file, data.data() + done, chunk, &wrote, nullptr) || wrote == 0) break;  // disk full
        done += wrote;
    }
    return done;
}

}  // namespace

OutputFolder::OutputFolder(const std::string& path) {
    const std::wstring name = windows::widen(path);
    if (name.empty()) return;
    // Held open without delete sharing: the folder cannot be moved away during the run.
    HANDLE folder = ::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(folder, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        ::CloseHandle(folder);
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(folder);
    path_ = path;
    if (path_.back() != '/' && path_.back() != '\\' && path_.back() != ':') path_ += '\\';
}

OutputFolder::OutputFolder(OutputFolder&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), path_(std::move(other.path_)), protected_(other.protected_) {}

OutputFolder& OutputFolder::operator=(OutputFolder&& other) noexcept {
    if (this != &other) {
        if (isOpen()) ::CloseHandle(handleOf(handle_));
        handle_ = std::exchange(other.handle_, -1);
        path_ = std::move(other.path_);
        protected_ = other.protected_;
    }
    return *this;
}

OutputFolder::~OutputFolder() {
    if (isOpen()) ::CloseHandle(handleOf(handle_));
}

namespace {

// The full UTF-16 name of a plain name in the folder; empty when there is none.
std::wstring inFolder(const std::string& folder, const std::string& name) {
    if (!isPlainName(name)) return {};
    return windows::widen(folder + name);
}

}  // namespace

std::optional<FileEntry> OutputFolder::find(const std::string& name) const {
    const std::wstring path = isOpen() ? inFolder(path_, name) : std::wstring();
    Entry entry;
    if (path.empty() || lookUp(path, entry) != Lookup::found || !entry.regular) return std::nullopt;
    return FileEntry{entry.size, entry.id};
}

std::optional<std::vector<std::uint8_t>> OutputFolder::read(const std::string& name, std::uint64_t limit,
                                                            std::optional<FileId> expected) const {
    const std::wstring path = isOpen() ? inFolder(path_, name) : std::wstring();
    if (path.empty()) return std::nullopt;
    Handle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.isOpen()) return std::nullopt;
    const auto entry = entryOf(file.h);
    if (!entry || !entry->regular) return std::nullopt;
    if (expected && entry->id != *expected) return std::nullopt;
    std::vector<std::uint8_t> data(std::min(entry->size, limit));
    std::size_t got = 0;
    while (got < data.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - got, 1u << 30));
        DWORD n = 0;
        if (!::ReadFile(file.h, data.data() + got, chunk, &n, nullptr)) return std::nullopt;
        if (n == 0) break;
        got += n;
    }
    data.resize(got);  // the file may have shrunk meanwhile
    return data;
}

WriteResult OutputFolder::write(const std::string& name, std::span<const std::uint8_t> data) {
    const std::wstring path = isOpen() ? inFolder(path_, name) : std::wstring();
    if (path.empty()) return {};
    // Most names are new, so the file is created first: a lookup of a missing name
    // costs Wine a scan of the whole folder. CREATE_NEW never opens what is there.
    const WriteResult created = createNew(name, data);
    if (created.status != WriteStatus::cannotCreate) return created;
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return {};
    Entry entry;
    if (lookUp(path, entry) != Lookup::found || !entry.regular || isProtected(entry.id)) return {};
    return replace(name, data);
}

WriteResult OutputFolder::createNew(const std::string& name, std::span<const std::uint8_t> data) {
    Handle file(createExclusively(inFolder(path_, name)));
    if (!file.isOpen()) return {};  // GetLastError() tells why
    WriteResult result;
    if (const auto entry = entryOf(file.h)) result.id = entry->id;
    result.bytesWritten = writeAll(file.h, data);
    const bool closed = file.close();
    result.status = closed && result.bytesWritten == data.size() ? WriteStatus::written : WriteStatus::short_;
    return result;
}

WriteResult OutputFolder::replace(const std::string& name, std::span<const std::uint8_t> data) {
    // A short name of our own beside the file, whatever the file's name length.
    static std::atomic<unsigned> counter{0};
    std::wstring temporary;
    Handle file(INVALID_HANDLE_VALUE);
    for (int attempt = 0; attempt < 100 && !file.isOpen(); ++attempt) {
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, ".romdig-%lu-%u", static_cast<unsigned long>(::GetCurrentProcessId()),
                      counter++);
        temporary = inFolder(path_, buffer);
        file.h = createExclusively(temporary);
        if (!file.isOpen() && ::GetLastError() != ERROR_FILE_EXISTS) return {};
    }
    if (!file.isOpen()) return {};

    WriteResult result;
    if (const auto entry = entryOf(file.h)) result.id = entry->id;
    result.bytesWritten = writeAll(file.h, data);
    const bool whole = file.close() && result.bytesWritten == data.size();
    // Looked at again just before the rename: never over a folder, a link or the image.
    const std::wstring target = inFolder(path_, name);
    Entry entry;
    const Lookup now = lookUp(target, entry);
    const bool gone = now != Lookup::found;
    const bool replaceable = now == Lookup::absent || (now == Lookup::found && entry.regular && !isProtected(entry.id));
    if (!whole) {
        ::DeleteFileW(temporary.c_str());
        if (gone || !replaceable) return {};
        result.status = WriteStatus::short_;  // the old file stays as it was
        result.id = entry.id;
        return result;
    }
    if (!replaceable || !::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        ::DeleteFileW(temporary.c_str());
        return {};
    }
    result.status = WriteStatus::written;
    return result;
}

bool OutputFolder::renameNoReplace(const std::string& from, const std::string& to, FileId expected) {
    const std::wstring source = isOpen() ? inFolder(path_, from) : std::wstring();
    const std::wstring target = isOpen() ? inFolder(path_, to) : std::wstring();
    Entry entry;
    if (source.empty() || target.empty() || lookUp(source, entry) != Lookup::found || !entry.regular ||
        entry.id != expected || isProtected(expected))
        return false;
    // Without MOVEFILE_REPLACE_EXISTING the move fails when anything is under `to`.
    return ::MoveFileExW(source.c_str(), target.c_str(), 0) != 0;
}

std::pair<std::string, std::string> splitPath(const std::string& path) {
    const auto separator = path.find_last_of("/\\");
    const bool drive = path.size() >= 2 && path[1] == ':';
    if (separator == std::string::npos) {
        if (drive) return {path.substr(0, 2), path.substr(2)};
        return {".", path};
    }
    // The root of the drive or of the current drive keeps its separator.
    const bool root = separator == 0 || (drive && separator == 2);
    return {path.substr(0, root ? separator + 1 : separator), path.substr(separator + 1)};
}

}  // namespace romdig
