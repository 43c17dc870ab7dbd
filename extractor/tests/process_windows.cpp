/*
 * Runs a program as a child process with its standard input fed from a string and its standard
 * output and error captured into strings. The program path and each argument are converted from
 * UTF-8 to wide text and quoted into one command line. Three delete-on-close scratch files serve
 * as the child's standard streams. Once the child has exited, the output and error files are
 * rewound and read back. The exit status is filled in only when the process started and its exit
 * code could be read.
 */
#include "process.h"

#include <atomic>
#include <filesystem>
#include <windows.h>

namespace romdig::test {

namespace {

std::wstring widen(const std::string& text) {
    if (text.empty()) return {};
    // The first call, with a null buffer, returns how many wide characters are needed, so the
    // second call fills a string of exactly that size.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(std::size_t(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

// One argument as the C runtime's parser reads it back.
std::wstring quoted(const std::wstring& argument) {
    // An argument without blanks, tabs or quotes passes unchanged; an empty argument still gets
    // quotes so it stays a separate argument.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes matter only in front of a quote: there they are doubled and one more escapes
        // the quote, so a\" becomes a\\\" inside the quotes; elsewhere they are copied as typed.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

// The built programs are named by paths of the Linux build tree, which Wine shows
// under drive Z:.
std::wstring programPath(const std::string& program) {
    std::wstring path = widen(program);
    // For example /home/x/romdig becomes Z:\home\x\romdig.
    if (!path.empty() && path[0] == L'/') path = L"Z:" + path;
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    return path;
}

// A scratch file the child inherits as one of its standard streams; gone once closed.
HANDLE scratchFile(const std::string& contents) {
    // The process id and the running counter together keep names distinct between calls in one
    // test process and between test processes running at the same time.
    static std::atomic<unsigned> counter{0};
    const auto name = std::filesystem::temp_directory_path() /
                      ("romdig-stdio-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(counter++));
    // An inheritable handle, so that CreateProcessW with handle inheritance on passes it to the
    // child.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // Read, write and delete sharing lets the child use the same file; delete-on-close removes it
    // when the last handle is closed.
    HANDLE file = ::CreateFileW(name.wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    DWORD wrote = 0;
    // Rewinding after the write makes the child read its input from the first byte.
    if (!contents.empty()) ::WriteFile(file, contents.data(), DWORD(contents.size()), &wrote, nullptr);
    ::SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    return file;
}

std::string readAll(HANDLE file) {
    ::SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    std::string text;
    char chunk[65536];
    DWORD n = 0;
    while (::ReadFile(file, chunk, sizeof chunk, &n, nullptr) && n > 0) text.append(chunk, n);
    return text;
}

}  // namespace

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& input) {
    const std::wstring path = programPath(program);
    // The program path is quoted the same way as the first token of the command line, so the
    // child's own first argument matches it.
    std::wstring commandLine = quoted(path);
    for (const auto& a : arguments) commandLine += L" " + quoted(widen(a));
    HANDLE in = scratchFile(input);
    HANDLE out = scratchFile("");
    HANDLE err = scratchFile("");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION child{};
    ProcessResult result;
    // Handle inheritance must be on here, and STARTF_USESTDHANDLES must be set, for the scratch
    // files to become the child's standard streams.
    if (::CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                         &child)) {
        ::WaitForSingleObject(child.hProcess, INFINITE);
        DWORD status = 0;
        // When the process never started or its exit code cannot be read, status keeps the value
        // ProcessResult starts with.
        if (::GetExitCodeProcess(child.hProcess, &status)) result.status = int(status);
        ::CloseHandle(child.hThread);
        ::CloseHandle(child.hProcess);
    }
    // This also runs when the process could not be started; output and errors then come back
    // empty.
    result.output = readAll(out);
    result.errors = readAll(err);
    // Closing these last handles deletes the three scratch files.
    for (HANDLE h : {in, out, err}) ::CloseHandle(h);
    return result;
}

}  // namespace romdig::test
