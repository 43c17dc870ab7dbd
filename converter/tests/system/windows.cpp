// The Windows side of the tests' system calls.
#include "closed_folder.h"
#include "fsize_limit.h"
#include "read_only_file.h"
#include "test_system.h"

#include <windows.h>

namespace orderflip::testing {

namespace {

// Converts UTF-8 in two passes: the first gets the length, the second fills the string. Empty
// input returns early and never reaches the conversion call.
std::wstring widen(const std::string& text) {
    if (text.empty()) return {};
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

// One argument as the C library of the started program splits it again.
std::wstring quotedArgument(const std::wstring& argument) {
    // Backslashes count only before a quote. A run of n backslashes before a quote becomes 2n+1,
    // and before any other character it stays n. For example, a\"b becomes "a\\\"b".
    std::wstring quoted = L"\"";
    std::size_t slashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        quoted.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        quoted += c;
    }
    quoted.append(slashes * 2, L'\\');
    return quoted + L"\"";
}

}  // namespace

unsigned long processId() {
    return ::GetCurrentProcessId();
}

std::string nullDevice() {
    return "NUL";
}

// No mode bits: permissionsOf always gives 0 and setPermissions does nothing, so mode checks are
// skipped here.
bool hasPermissionBits() {
    return false;
}

unsigned permissionsOf(const std::string&) {
    return 0;
}

void setPermissions(const std::string&, unsigned) {}

bool markHidden(const std::string& path) {
    const std::wstring name = widen(path);
    // SetFileAttributesW replaces all of the file's attributes with HIDDEN alone. The mark is then
    // read back to confirm it took.
    return ::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_HIDDEN) && isHidden(path);
}

bool isHidden(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN);
}

bool resizeFile(const std::string& path, std::uint64_t size) {
    const HANDLE file = ::CreateFileW(widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD ignored = 0;
    ::DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    const bool done = ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
    ::CloseHandle(file);
    return done;
}

// Windows has no file-size limit and no fork, so tests that need failing writes or child signals
// skip.
bool canLimitFileSize() {
    return false;
}

namespace {

std::string readFile(const std::wstring& name) {
    std::string text;
    // Returns an empty string if the file cannot be opened.
    const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return text;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    ::CloseHandle(file);
    return text;
}

}  // namespace

// Windows has no file-size limit: `fileSizeLimit` is not applied.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments, std::uint64_t) {
    ProgramRun run;
    // The output files are named from the process id in the working directory. CREATE_ALWAYS
    // empties any that were left from an earlier run.
    const std::wstring stem = L"program-" + std::to_wstring(::GetCurrentProcessId());
    const std::wstring outName = stem + L".out", errName = stem + L".err";
    // The handles are inheritable, and CreateProcessW is told to inherit handles, so the child
    // writes its stdout and stderr into these two files.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE out = ::CreateFileW(outName.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    const HANDLE err = ::CreateFileW(errName.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) return run;
    std::wstring commandLine = quotedArgument(widen(program));
    for (const auto& argument : arguments) commandLine += L" " + quotedArgument(widen(argument));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    const BOOL started = ::CreateProcessW(widen(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                          CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
    ::CloseHandle(out);
    ::CloseHandle(err);
    // The parent's copies were closed above, so only the child still holds the files while it
    // runs.
    if (started) {
        DWORD code = static_cast<DWORD>(-1);
        // Waits at most 60 seconds. On a timeout the code stays -1 and the program is left
        // running.
        if (::WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
            ::GetExitCodeProcess(process.hProcess, &code);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
        // Windows has no signals, so run.signal keeps the value ProgramRun starts with.
        run.status = static_cast<int>(code);
    }
    // Read after the child has ended, then both files are deleted.
    run.out = readFile(outName);
    run.err = readFile(errName);
    ::DeleteFileW(outName.c_str());
    ::DeleteFileW(errName.c_str());
    return run;
}

// Always false, so tests that need a small disk skip here.
bool mountSmallDisk(const std::string&, std::uint64_t) {
    return false;
}

void unmountSmallDisk(const std::string&) {}

bool ownerOf(const std::string&, unsigned&, unsigned&) {
    return false;
}

bool setOwner(const std::string&, unsigned, unsigned) {
    return false;
}

FileSizeLimit::FileSizeLimit(std::uint64_t) {}

FileSizeLimit::~FileSizeLimit() = default;

// Runs body in this same process and ignores the expected signal. The tests that raise signals
// skip here because canLimitFileSize is false.
void runInChild(const std::function<void()>& body, int) {
    body();
}

// Sets READONLY, replacing the file's other attributes, then tries to open it for writing to fill
// readOnly_. immutable_ stays false, so refusal() gives "permission denied".
ReadOnlyFile::ReadOnlyFile(std::string path) : path_(std::move(path)) {
    const std::wstring name = widen(path_);
    ::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_READONLY);
    const HANDLE probe = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    readOnly_ = probe == INVALID_HANDLE_VALUE;
    if (!readOnly_) ::CloseHandle(probe);
}

ReadOnlyFile::~ReadOnlyFile() {
    ::SetFileAttributesW(widen(path_).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A folder's read-only attribute does not stop new files on Windows.
ClosedFolder::ClosedFolder(std::string path) : path_(std::move(path)) {}

ClosedFolder::~ClosedFolder() = default;

}  // namespace orderflip::testing
