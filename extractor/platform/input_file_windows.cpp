#include "platform/input_file.h"

#include <algorithm>
#include <windows.h>

#include "platform/utf16_windows.h"

namespace romdig {

namespace {

HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

InputFile::InputFile(const std::string& path) {
    const std::wstring name = windows::widen(path);
    if (name.empty()) return;
    // Without backup semantics a folder does not open. Others may go on reading,
    // writing, renaming or deleting the file, as they may on Linux.
    HANDLE file = ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    handle_ = reinterpret_cast<std::intptr_t>(file);
    if (::GetFileType(file) != FILE_TYPE_DISK) return;  // a pipe or a console: a stream
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ::CloseHandle(file);
        handle_ = -1;
        return;
    }
    regular_ = true;
    size_ = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    id_ = {info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

InputFile::~InputFile() {
    if (isOpen()) ::CloseHandle(handleOf(handle_));
}

std::int64_t InputFile::read(std::uint8_t* into, std::size_t count) {
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
    if (::ReadFile(handleOf(handle_), into, wanted, &got, nullptr)) return got;
    // The writing end of a pipe closed: its end.
    return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

}  // namespace romdig
