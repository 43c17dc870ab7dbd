/*
 * Implements the Win32 main window as a modeless dialog built from the control table, through
 * which logic_ drives controls, questions, file choice and progress via the port methods here.
 * create builds the dialog, attaches runner_ and accepts dropped files; procedure keeps the
 * MainWindow pointer in DWLP_USER and passes messages to handleMessage, which offers each to
 * runner_ first, then turns clicks, closing and drops into calls on logic_. After each command and
 * each load, the default button is read again from the logic.
 */
#include "main_window.h"

#include "about_window.h"
#include "controls.h"
#include "dialog_template.h"
#include "win_text.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <vector>

namespace orderflip::win32 {

using platform::narrow;
using platform::widen;

bool MainWindow::create() {
    // The progress bar's class must be registered before the template that names it is turned into
    // a window.
    INITCOMMONCONTROLSEX common{sizeof common, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&common);
    const std::vector<WORD> layout = buildDialogTemplate(mainDialogTemplate());
    // WM_INITDIALOG arrives during this call and sets window_ through procedure.
    window_ = ::CreateDialogIndirectParamW(instance_, templateOf(layout), nullptr, procedure,
                                           reinterpret_cast<LPARAM>(this));
    if (!window_) return false;
    runner_.attach(window_);
    ::DragAcceptFiles(window_, TRUE);
    updateDefaultButton();
    return true;
}

bool MainWindow::loadFile(const std::string& path) {
    const bool loaded = logic_.loadPath(path);
    updateDefaultButton();
    return loaded;
}

bool MainWindow::preTranslate(MSG& message) {
    return ::IsDialogMessageW(window_, &message);
}

INT_PTR CALLBACK MainWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<MainWindow*>(lParam);
        self->window_ = window;
        ::SetWindowLongPtrW(window, DWLP_USER, lParam);
        return TRUE;
    }
    // Messages sent before WM_INITDIALOG, such as WM_SETFONT from DS_SETFONT, find no pointer and
    // get FALSE, the default handling.
    auto* self = reinterpret_cast<MainWindow*>(::GetWindowLongPtrW(window, DWLP_USER));
    return self ? self->handleMessage(message, wParam, lParam) : FALSE;
}

INT_PTR MainWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // runner_ sees each message first; whatever it takes goes no further.
    if (runner_.handle(message, wParam)) return TRUE;
    switch (message) {
    case WM_COMMAND:
        // Esc comes as IDCANCEL from no control; like the Qt window, it closes nothing.
        if (LOWORD(wParam) == IDCANCEL && lParam == 0) return TRUE;
        // Only button clicks reach the logic, by control id; other notifications are swallowed.
        if (HIWORD(wParam) == BN_CLICKED) command(LOWORD(wParam));
        return TRUE;
    case WM_CLOSE:
        // The close box, Alt+F4 and the system menu: the logic decides.
        command(ids::closeCommand);
        return TRUE;
    case WM_DROPFILES: dropped(reinterpret_cast<HDROP>(wParam)); return TRUE;
    // The load posted by dropped, run once the drop has ended; dropped_ holds its path.
    case loadDroppedMessage:
        loadFile(dropped_);
        return TRUE;
    case WM_SETCURSOR:
        // FALSE lets the dialog manager show the normal cursor; while busy, DWLP_MSGRESULT set to
        // TRUE tells the system the cursor has been chosen.
        if (!busy_) return FALSE;
        ::SetCursor(::LoadCursorW(nullptr, IDC_APPSTARTING));
        ::SetWindowLongPtrW(window_, DWLP_MSGRESULT, TRUE);
        return TRUE;
    default: return FALSE;
    }
}

void MainWindow::command(int id) {
    logic_.command(id);
    updateDefaultButton();
}

void MainWindow::dropped(HDROP drop) {
    // 0xFFFFFFFF asks for the number of files; with no buffer, index 0 gives the name's length
    // without its NUL, which the string's own terminator makes room for, hence size + 1.
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    std::wstring name;
    // Two or more files leave the name empty, so nothing loads.
    if (count == 1) {
        name.resize(::DragQueryFileW(drop, 0, nullptr, 0));
        ::DragQueryFileW(drop, 0, name.data(), static_cast<UINT>(name.size() + 1));
    }
    ::DragFinish(drop);
    // One file, and only while "Carica ROM" could load one.
    if (name.empty() || !logic_.canLoad()) return;
    dropped_ = narrow(name);
    // After the drop has ended, so that a message about an unreadable file does
    // not hold the program the file came from.
    ::PostMessageW(window_, loadDroppedMessage, 0, 0);
}

void MainWindow::updateDefaultButton() {
    ::SendMessageW(window_, DM_SETDEFID, static_cast<WPARAM>(logic_.defaultButton()), 0);
}

void MainWindow::enableControl(int id, bool enabled) {
    const HWND item = control(id);
    if (!item) return;
    // A disabled control keeps the keyboard focus and deafens the window: move on.
    if (!enabled && ::GetFocus() == item) ::SendMessageW(window_, WM_NEXTDLGCTL, 0, FALSE);
    ::EnableWindow(item, enabled);
    // If no other control could take the focus, the window itself takes it.
    if (!enabled && ::GetFocus() == item) ::SetFocus(window_);
}

void MainWindow::setControlText(int id, std::string_view text) {
    ::SetDlgItemTextW(window_, id, widen(text).c_str());
}

void MainWindow::setChecked(int id, bool checked) {
    ::CheckDlgButton(window_, id, checked ? BST_CHECKED : BST_UNCHECKED);
    // With none checked, Tab stops on the first radio button of the group.
    bool any = false;
    // With the second radio checked, only it keeps WS_TABSTOP; with none checked, only
    // targetRadios[0] does.
    for (int radio : ids::targetRadios) any = any || ::IsDlgButtonChecked(window_, radio) == BST_CHECKED;
    for (int radio : ids::targetRadios) {
        const HWND item = control(radio);
        const bool stop = any ? ::IsDlgButtonChecked(window_, radio) == BST_CHECKED : radio == ids::targetRadios[0];
        LONG_PTR style = ::GetWindowLongPtrW(item, GWL_STYLE);
        style = stop ? style | WS_TABSTOP : style & ~LONG_PTR{WS_TABSTOP};
        ::SetWindowLongPtrW(item, GWL_STYLE, style);
    }
}

bool MainWindow::isChecked(int id) {
    return ::IsDlgButtonChecked(window_, id) == BST_CHECKED;
}

void MainWindow::setCaption(std::string_view text) {
    ::SetWindowTextW(window_, widen(text).c_str());
}

bool MainWindow::askYesNo(std::string_view text) {
    return ::MessageBoxW(window_, widen(text).c_str(), widen(boxCaption).c_str(), MB_YESNO) == IDYES;
}

void MainWindow::showMessage(std::string_view text) {
    ::MessageBoxW(window_, widen(text).c_str(), widen(boxCaption).c_str(), MB_OK | MB_ICONWARNING);
}

std::optional<std::string> MainWindow::chooseFile(std::string_view previous) {
    const FileFilter& filter = romFileFilter();
    // Pairs of display text and patterns, each ended by a NUL, and one more NUL.
    std::wstring filterText = widen(filterLabel(filter, ", "));
    filterText += L'\0';
    filterText += widen(joinedPatterns(filter, ";"));
    filterText += L'\0';
    std::wstring file = widen(previous);
    // The previous path is the chooser's starting name; 32768 characters leave room for long
    // paths.
    file.resize(32768, L'\0');
    OPENFILENAMEW chooser{};
    chooser.lStructSize = sizeof chooser;
    chooser.hwndOwner = window_;
    chooser.hInstance = instance_;
    chooser.lpstrFilter = filterText.c_str();
    chooser.lpstrFile = file.data();
    chooser.nMaxFile = static_cast<DWORD>(file.size());
    chooser.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_EXPLORER;
    // Cancel and failure both give no file.
    if (!::GetOpenFileNameW(&chooser)) return std::nullopt;
    // The chooser leaves a NUL-ended name in the buffer; everything after it is cut away.
    file.resize(::wcslen(file.c_str()));
    return narrow(file);
}

void MainWindow::setProgressRange(int low, int high) {
    ::SendDlgItemMessageW(window_, ids::swapProgress, PBM_SETRANGE32, static_cast<WPARAM>(low),
                          static_cast<LPARAM>(high));
}

void MainWindow::setProgress(int position) {
    ::SendDlgItemMessageW(window_, ids::swapProgress, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void MainWindow::focusControl(int id) {
    if (const HWND item = control(id)) ::SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item), TRUE);
}

void MainWindow::showBusy(bool busy) {
    // busy_ is read at WM_SETCURSOR; setting the pointer where it already is makes the system ask
    // for the cursor again.
    busy_ = busy;
    POINT where{};
    ::GetCursorPos(&where);
    ::SetCursorPos(where.x, where.y);  // the pointer changes without waiting for a move
}

void MainWindow::runAbout() {
    AboutWindow::run(instance_, window_);
}

// PostQuitMessage ends the loop in wWinMain with `code` as the program's status.
void MainWindow::quit(int code) {
    ::DestroyWindow(window_);
    ::PostQuitMessage(code);
}

}  // namespace orderflip::win32
