/*
 * Writes extracted files into one held-open Windows folder. stage creates each output under a
 * fresh temporary name with CREATE_NEW, then writes it and optionally flushes it. place then moves
 * it to its final name without replacing anything. Only when that name is taken does
 * placeReplacing look at what stands there. It replaces only a regular file, or a reparse point
 * when linksToo allows, that is not protected and matches any expected id. StagedFile owns the
 * handle and temporary name and deletes the temporary file on discard or destruction. write chains
 * stage, place and placeReplacing, while find, read and renameNoReplace compare files by volume
 * serial and file index.
 */
#include "platform/output_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>
#include <windows.h>

#include "platform/utf16_windows.h"
#include "platform/windows_names.h"

namespace romdig {

namespace {

// handle_ fields keep a HANDLE as an integer, and the -1 that marks "none" casts to
// INVALID_HANDLE_VALUE.
HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// The errno that the last failed Windows call stands for.
int lastErrno() {
    // Maps GetLastError to errno so error_ holds errno values; it must run before any other
    // Windows call resets the last error.
    windows::setErrnoFromLastError();
    return errno;
}

// A plain name inside the folder that Windows takes as it is.
bool isPlainName(const std::string& name) {
    // A NUL would end the wide path early, so "a\0b" would open "a"; such names are refused before
    // isSafeWindowsName.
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
    // Leaves h invalid whatever CloseHandle returns, so the destructor never closes the same
    // handle twice.
    bool close() { return ::CloseHandle(std::exchange(h, INVALID_HANDLE_VALUE)) != 0; }
};

// Facts read from an open handle; id pairs the volume serial with the 64-bit file index.
struct Entry {
    bool regular = false;
    bool link = false;  // a reparse point: a symbolic link or a junction
    std::uint64_t size = 0;
    FileId id;
};

std::optional<Entry> entryOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info)) return std::nullopt;
    Entry entry;
    constexpr DWORD notAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    // A link opened with FILE_FLAG_OPEN_REPARSE_POINT carries the reparse attribute, so it counts
    // as link and never as regular.
    entry.regular = (info.dwFileAttributes & notAFile) == 0 && ::GetFileType(file) == FILE_TYPE_DISK;
    entry.link = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // Worked example: nFileSizeHigh 1 and nFileSizeLow 16 give 4294967312 bytes.
    entry.size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    entry.id = {info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return entry;
}

enum class Lookup { found, absent, failed };

// What stands under `path`, looked at without following a link or junction.
Lookup lookUp(const std::wstring& path, Entry& entry) {
    // FILE_FLAG_BACKUP_SEMANTICS lets a folder open too, so a directory under the name is found as
    // not regular instead of failing; full sharing keeps the lookup from blocking others.
    Handle file(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                              nullptr));
    if (!file.isOpen()) {
        const DWORD error = ::GetLastError();
        // Only ERROR_FILE_NOT_FOUND means absent; access denied or a missing path is failed, which
        // callers never treat as free to use.
        return error == ERROR_FILE_NOT_FOUND ? Lookup::absent : Lookup::failed;
    }
    const auto found = entryOf(file.h);
    if (!found) return Lookup::failed;
    entry = *found;
    return Lookup::found;
}

HANDLE createExclusively(const std::wstring& path) {
    // CREATE_NEW fails with ERROR_FILE_EXISTS when anything has the name; sharing only reads keeps
    // others from writing, renaming or deleting it while open.
    return ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
}

std::uint64_t writeAll(HANDLE file, std::span<const std::uint8_t> data) {
    std::uint64_t done = 0;
    while (done < data.size()) {
        // WriteFile takes a DWORD count, so at most 1 GiB goes per call: 3.5 GiB takes calls of 1,
        // 1, 1 and 0.5 GiB.
        const DWORD chunk = static_cast<DWORD>(std::min<std::uint64_t>(data.size() - done, 1u << 30));
        DWORD wrote = 0;
        // The caller spots a short write by comparing the returned count with the piece size.
        if (!::WriteFile(file, data.data() + done, chunk, &wrote, nullptr) || wrote == 0) break;  // disk full
        done += wrote;
    }
    return done;
}

}  // namespace

OutputFolder::OutputFolder(const std::string& path) {
    const std::wstring name = windows::widen(path);
    // With an empty wide path no folder is opened and the object stays unopened.
    if (name.empty()) return;
    // Held open without delete sharing: the folder cannot be moved away during the run.
    HANDLE folder = ::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return;
    BY_HANDLE_FILE_INFORMATION info{};
    // A file rather than a folder under path is closed again, leaving the object unopened.
    if (!::GetFileInformationByHandle(folder, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        ::CloseHandle(folder);
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(folder);
    path_ = path;
    // path_ ends in a separator so inFolder can append a name: "C:\out" becomes "C:\out\", while
    // "C:" stays so "C:a.bin" lies in that drive's current folder.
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
    // The name is checked before joining, so separators never reach the path; an empty result is
    // the failure every caller tests.
    if (!isPlainName(name)) return {};
    return windows::widen(folder + name);
}

}  // namespace

std::optional<FileEntry> OutputFolder::find(const std::string& name) const {
    // Only regular files are reported; a link, folder or device under the name looks the same as
    // an absent one.
    const std::wstring path = isOpen() ? inFolder(path_, name) : std::wstring();
    Entry entry;
    if (path.empty() || lookUp(path, entry) != Lookup::found || !entry.regular) return std::nullopt;
    return FileEntry{entry.size, entry.id};
}

std::optional<std::vector<std::uint8_t>> OutputFolder::read(const std::string& name, std::uint64_t limit,
                                                            std::optional<FileId> expected) const {
    const std::wstring path = isOpen() ? inFolder(path_, name) : std::wstring();
    if (path.empty()) return std::nullopt;
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than its target, and entryOf then
    // rejects it as not regular.
    Handle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.isOpen()) return std::nullopt;
    const auto entry = entryOf(file.h);
    if (!entry || !entry->regular) return std::nullopt;
    // Lets a caller read only the file it saw earlier, since a file put there since has another
    // index.
    if (expected && entry->id != *expected) return std::nullopt;
    // At most limit bytes are read: a 10 MB file with limit 4096 yields 4096 bytes.
    std::vector<std::uint8_t> data(std::min(entry->size, limit));
    std::size_t got = 0;
    while (got < data.size()) {
        // Same 1 GiB chunking as writeAll, since ReadFile also takes a DWORD count.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - got, 1u << 30));
        DWORD n = 0;
        if (!::ReadFile(file.h, data.data() + got, chunk, &n, nullptr)) return std::nullopt;
        if (n == 0) break;
        got += n;
    }
    data.resize(got);  // the file may have shrunk meanwhile
    return data;
}

StagedFile::StagedFile(StagedFile&& other) noexcept { *this = std::move(other); }

// This object's own staged file is discarded first, and other's temporary name is cleared so its
// destructor deletes nothing.
StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
    if (this != &other) {
        discard();
        folder_ = std::exchange(other.folder_, nullptr);
        handle_ = std::exchange(other.handle_, -1);
        temporary_ = std::move(other.temporary_);
        other.temporary_.clear();
        mark_ = std::move(other.mark_);
        status_ = other.status_;
        bytesWritten_ = other.bytesWritten_;
        id_ = other.id_;
        error_ = other.error_;
    }
    return *this;
}

StagedFile::~StagedFile() { discard(); }

void StagedFile::discard() {
    // Closed first: Windows removes no file that is still open.
    if (handle_ != -1) ::CloseHandle(handleOf(std::exchange(handle_, -1)));
    // folder_ points at the OutputFolder that staged the file, so that folder must outlive the
    // StagedFile for the deletion to find its path.
    if (!temporary_.empty() && folder_) ::DeleteFileW(inFolder(folder_->path_, temporary_).c_str());
    temporary_.clear();
    mark_.clear();
}

// Windows files always get a temporary name: a file without one cannot be named later.
StagedFile OutputFolder::stage(std::span<const std::span<const std::uint8_t>> pieces, bool sync) {
    StagedFile file;
    file.folder_ = this;
    if (!isOpen()) {
        file.error_ = EBADF;
        return file;
    }
    HANDLE created = INVALID_HANDLE_VALUE;
    // Up to 100 names are tried; only ERROR_FILE_EXISTS leads to another try, and any other error
    // stops at once.
    for (int attempt = 0; attempt < 100 && created == INVALID_HANDLE_VALUE; ++attempt) {
        std::string name = nextTemporaryName();
        const std::wstring path = inFolder(path_, name);
        // Marked before it exists: a stop can only ever remove a name of our own.
        TemporaryMark mark(0, path_ + name);
        created = createExclusively(path);
        if (created != INVALID_HANDLE_VALUE) {
            file.temporary_ = std::move(name);
            file.mark_ = std::move(mark);
        } else if (::GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    // error_ carries the last CreateFileW failure, and no handle or temporary name is set.
    if (created == INVALID_HANDLE_VALUE) {
        file.error_ = lastErrno();
        return file;
    }
    file.handle_ = reinterpret_cast<std::intptr_t>(created);
    // The id is taken from the new handle before any data is written, and write reports it.
    if (const auto entry = entryOf(created)) file.id_ = entry->id;
    bool whole = true;
    for (const auto piece : pieces) {
        const std::uint64_t wrote = writeAll(created, piece);
        file.bytesWritten_ += wrote;
        if (wrote != piece.size()) {
            file.error_ = lastErrno();
            whole = false;
            break;
        }
    }
    // Flushing happens only when sync is asked for and every piece was written whole.
    if (whole && sync && !::FlushFileBuffers(created)) {
        file.error_ = lastErrno();
        whole = false;
    }
    file.status_ = whole ? WriteStatus::written : WriteStatus::short_;
    // A partial file is closed and deleted at once, while bytesWritten_ and error_ stay for the
    // caller.
    if (!whole) file.discard();
    return file;
}

namespace {

// Closed before it is named, so that a late write error shows while the name is
// still the temporary one.
bool closeBeforeNaming(std::intptr_t& handle, int& error) {
    // A handle of -1 counts as closed already, for example after a place that found the name
    // taken.
    if (handle == -1 || ::CloseHandle(handleOf(std::exchange(handle, -1)))) return true;
    error = lastErrno();
    return false;
}

}  // namespace

PlaceStatus OutputFolder::place(StagedFile& file, const std::string& name) {
    const std::wstring target = isOpen() ? inFolder(path_, name) : std::wstring();
    // A failed close also ends here, keeping the error closeBeforeNaming stored instead of EINVAL.
    if (file.status_ != WriteStatus::written || file.temporary_.empty() || target.empty() ||
        !closeBeforeNaming(file.handle_, file.error_)) {
        if (!file.error_) file.error_ = EINVAL;
        file.discard();
        return PlaceStatus::failed;
    }
    // Without MOVEFILE_REPLACE_EXISTING the move fails when anything is under `name`.
    if (::MoveFileExW(inFolder(path_, file.temporary_).c_str(), target.c_str(), 0)) {
        file.temporary_.clear();
        file.mark_.clear();
        return PlaceStatus::placed;
    }
    const DWORD error = ::GetLastError();
    // On taken the file stays staged, closed but under its temporary name, so placeReplacing can
    // still move it.
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return PlaceStatus::taken;
    file.error_ = static_cast<int>(error);
    file.discard();
    return PlaceStatus::failed;
}

PlaceStatus OutputFolder::placeReplacing(StagedFile& file, const std::string& name, std::optional<FileId> expected,
                                         bool linksToo) {
    const std::wstring target = isOpen() ? inFolder(path_, name) : std::wstring();
    if (file.status_ != WriteStatus::written || file.temporary_.empty() || target.empty()) {
        if (!file.error_) file.error_ = EINVAL;
        file.discard();
        return PlaceStatus::failed;
    }
    Entry entry;
    const Lookup now = lookUp(target, entry);
    if (now == Lookup::failed) {
        // A failed lookup keeps the staged file, leaving the caller to retry or discard it.
        file.error_ = lastErrno();
        return PlaceStatus::failed;
    }
    if (now == Lookup::absent) {
        if (expected) return PlaceStatus::taken;  // the expected file is gone
        // If something appears under the name meanwhile, place returns taken and nothing is
        // replaced.
        return place(file, name);
    }
    // A link or junction is a reparse point: lookUp does not call it regular.
    if (!(entry.regular || (linksToo && entry.link)) || isProtected(entry.id) || (expected && entry.id != *expected))
        return PlaceStatus::taken;
    // Closing first lets a close error keep its own code; otherwise the move's error is stored.
    if (!closeBeforeNaming(file.handle_, file.error_) ||
        !::MoveFileExW(inFolder(path_, file.temporary_).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        if (!file.error_) file.error_ = lastErrno();
        file.discard();
        return PlaceStatus::failed;
    }
    file.temporary_.clear();
    file.mark_.clear();
    return PlaceStatus::placed;
}

WriteResult OutputFolder::write(const std::string& name, std::span<const std::uint8_t> data) {
    // A closed folder or an unusable name gives a default WriteResult, and nothing is created.
    if (!isOpen() || inFolder(path_, name).empty()) return {};
    StagedFile file = stage(data);
    WriteResult result;
    result.bytesWritten = file.bytesWritten();
    result.id = file.id();
    if (file.status() != WriteStatus::written) {
        result.error = file.error();
        result.status = file.status();  // what stands under the name is not touched
        return result;
    }
    PlaceStatus placed = place(file, name);
    // The taken name is retried with placeReplacing's default expected and linksToo.
    if (placed == PlaceStatus::taken) placed = placeReplacing(file, name);
    result.error = file.error();
    // Every placement that is not placed, a still-taken name included, reports cannotCreate; the
    // staged file goes with its destructor.
    result.status = placed == PlaceStatus::placed ? WriteStatus::written : WriteStatus::cannotCreate;
    return result;
}

bool OutputFolder::renameNoReplace(const std::string& from, const std::string& to, FileId expected) {
    const std::wstring source = isOpen() ? inFolder(path_, from) : std::wstring();
    const std::wstring target = isOpen() ? inFolder(path_, to) : std::wstring();
    Entry entry;
    // Renames only the regular file whose id matches expected and that is not protected.
    if (source.empty() || target.empty() || lookUp(source, entry) != Lookup::found || !entry.regular ||
        entry.id != expected || isProtected(expected))
        return false;
    // Without MOVEFILE_REPLACE_EXISTING the move fails when anything is under `to`.
    return ::MoveFileExW(source.c_str(), target.c_str(), 0) != 0;
}

std::pair<std::string, std::string> splitPath(const std::string& path) {
    // Examples: "C:\out\a.bin" gives "C:\out" and "a.bin"; "C:\a.bin" keeps "C:\"; "C:a.bin" gives
    // "C:"; "a.bin" gives ".".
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
