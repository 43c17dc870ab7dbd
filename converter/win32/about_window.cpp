/*
 * Runs the modal About window from its control table and carries out what the shared About logic
 * asks of it. run builds the template, keeps an AboutWindow on its stack and passes its address as
 * the dialog's parameter; procedure stores it in DWLP_USER on WM_INITDIALOG and hands each later
 * WM_COMMAND to aboutCommand, which calls back openAddress or end. openAddress opens a document
 * found beside the program and warns in a message box when it is missing or no program takes it.
 */
#include "about_window.h"

#include "controls.h"
#include "dialog_template.h"
#include "document_paths.h"
#include "win_text.h"

#include <filesystem>
#include <shellapi.h>

namespace orderflip::win32 {

namespace {

std::filesystem::path programDir() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A length equal to the buffer size means the path was cut short, so the buffer doubles
        // and the call repeats; with room for 260 characters, a 300-character path gives 260, and
        // the next try has 520.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return std::filesystem::path(path).parent_path();
}

}  // namespace

void AboutWindow::run(HINSTANCE instance, HWND owner) {
    const std::vector<WORD> layout = buildDialogTemplate(aboutDialogTemplate());
    // The dialog is modal, so this object outlives every message it receives, until end calls
    // EndDialog.
    AboutWindow about;
    ::DialogBoxIndirectParamW(instance, templateOf(layout), owner, procedure, reinterpret_cast<LPARAM>(&about));
}

INT_PTR CALLBACK AboutWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* about = reinterpret_cast<AboutWindow*>(lParam);
        about->window_ = window;
        ::SetWindowLongPtrW(window, DWLP_USER, lParam);
        return TRUE;
    }
    // Messages that come before WM_INITDIALOG find no pointer yet and get the default handling.
    auto* about = reinterpret_cast<AboutWindow*>(::GetWindowLongPtrW(window, DWLP_USER));
    if (!about) return FALSE;
    if (message == WM_COMMAND) {
        // Esc and the close box arrive as IDCANCEL, ids::closeCommand.
        aboutCommand(LOWORD(wParam), *about);
        return TRUE;
    }
    return FALSE;
}

void AboutWindow::openAddress(std::string_view address) {
    // A page of this program is a document beside it, or in the source tree.
    const std::filesystem::path page = locateDocument(address, programDir());
    const bool missing = ::GetFileAttributesW(page.wstring().c_str()) == INVALID_FILE_ATTRIBUTES;
    // ShellExecuteW gives a value above 32 once a program took the document.
    if (!missing && reinterpret_cast<INT_PTR>(::ShellExecuteW(window_, L"open", page.wstring().c_str(), nullptr,
                                                              nullptr, SW_SHOWNORMAL)) > 32)
        return;
    const std::u8string where = page.u8string();
    const std::string text = documentFailureText(std::string(where.begin(), where.end()), missing);
    ::MessageBoxW(window_, platform::widen(text).c_str(), platform::widen(boxCaption).c_str(), MB_OK | MB_ICONWARNING);
}

void AboutWindow::end(int result) {
    ::EndDialog(window_, result);
}

}  // namespace orderflip::win32
