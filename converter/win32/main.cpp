// orderflip: converts a cartridge image in place between its three byte orders.
// The Windows program: the Win32 window, or the command line.
#include "command_line.h"
#include "console.h"
#include "controls.h"
#include "main_window.h"
#include "process_signals.h"
#include "win_text.h"

#include <iostream>
#include <shellapi.h>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// The arguments after the program's name, in UTF-8.
std::vector<std::string> commandLineArguments() {
    int count = 0;
    // CommandLineToArgvW gives the program's name first, hence the start at 1; a null result
    // leaves the list empty.
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; wide && i < count; ++i) arguments.push_back(orderflip::platform::narrow(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    orderflip::prepareProcess();
    const std::vector<std::string> arguments = commandLineArguments();
    const orderflip::cli::Launch launch = orderflip::cli::chooseLaunch(arguments);
    // The console connection lives only for the command-line run; the streams are flushed while it
    // still exists, since its destructor puts back the code page.
    if (!launch.window) {
        const orderflip::win32::ConsoleOutput console;
        const int status = orderflip::cli::runOrderflipCommandLine(arguments, std::cout, std::cerr);
        std::cout.flush();
        std::cerr.flush();
        return status;
    }

    orderflip::win32::MainWindow window(instance);
    // When the dialog cannot be built, the error box has no owner window.
    if (!window.create()) {
        const std::wstring caption = orderflip::platform::widen(orderflip::mainDialogTemplate().caption);
        ::MessageBoxW(nullptr, (L"Impossibile creare la finestra di " + caption + L".").c_str(), caption.c_str(),
                      MB_OK | MB_ICONERROR);
        return 1;
    }
    ::ShowWindow(window.handle(), show);
    // A file named on the command line loads only after the window is shown.
    if (launch.file) window.loadFile(*launch.file);
    MSG message;
    // GetMessageW gives 0 on WM_QUIT and -1 on failure, and both end the loop.
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        // IsDialogMessageW handles Tab, Return and access keys for this modeless dialog; messages
        // it took must not be dispatched again.
        if (window.preTranslate(message)) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    // After WM_QUIT, wParam holds the code passed to PostQuitMessage by quit.
    return static_cast<int>(message.wParam);
}
