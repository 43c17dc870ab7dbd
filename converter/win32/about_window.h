// The modal About window, built from its control table.
#pragma once

#include "dialog.h"

#include <windows.h>

namespace orderflip::win32 {

class AboutWindow final : public AboutWindowPort {
public:
    // Runs the window, owned by `owner`, until it is closed.
    static void run(HINSTANCE instance, HWND owner);

    // AboutWindowPort
    void openAddress(std::string_view address) override;
    void end(int result) override;

private:
    static INT_PTR CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND window_ = nullptr;
};

}  // namespace orderflip::win32
