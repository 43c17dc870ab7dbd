// The main window on the Win32 API: a modeless dialog made from the control table,
// clicks turned into command ids for the dialog logic, and the boxes and chooser
// it asks for.
#pragma once

#include "dialog.h"
#include "thread_runner.h"

#include <string>
#include <windows.h>

namespace orderflip::win32 {

class MainWindow final : public MainWindowPort {
public:
    explicit MainWindow(HINSTANCE instance) : instance_(instance) {}
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Creates the window, hidden; false when it cannot be.
    bool create();
    HWND handle() const { return window_; }
    // Loads an image as "Carica ROM" would, without the chooser.
    bool loadFile(const std::string& path);
    // Whether `message` was the window's keyboard navigation (IsDialogMessage).
    bool preTranslate(MSG& message);

    // MainWindowPort
    void enableControl(int id, bool enabled) override;
    void setControlText(int id, std::string_view text) override;
    void setChecked(int id, bool checked) override;
    bool isChecked(int id) override;
    void setCaption(std::string_view text) override;
    bool askYesNo(std::string_view text) override;
    void showMessage(std::string_view text) override;
    std::optional<std::string> chooseFile(std::string_view previous) override;
    void setProgressRange(int low, int high) override;
    void setProgress(int position) override;
    void focusControl(int id) override;
    void showBusy(bool busy) override;
    void runAbout() override;
    void quit(int code) override;

private:
    static INT_PTR CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void command(int id);
    void dropped(HDROP drop);
    // Return presses the button the logic names when no push button has the focus.
    void updateDefaultButton();
    HWND control(int id) const { return ::GetDlgItem(window_, id); }

    // Posted to load a dropped file once the drop has ended.
    static constexpr UINT loadDroppedMessage = WM_APP + 3;

    HINSTANCE instance_;
    HWND window_ = nullptr;
    bool busy_ = false;
    std::string dropped_;
    ThreadRunner runner_{[this](int position) { setProgress(position); }};
    ConverterDialog logic_{*this, &runner_};
};

}  // namespace orderflip::win32
