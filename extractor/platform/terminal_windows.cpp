#include "platform/terminal.h"

#include <conio.h>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <iostream>
#include <windows.h>
#include <shellapi.h>

#include "platform/utf16_windows.h"

namespace romdig {

namespace {

bool isConsole(DWORD stream) {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(stream), &mode) != 0;
}

}  // namespace

// The UTF-16 command line, not the ANSI one, so that any file name arrives whole.
std::vector<std::string> programArguments(int, char**) {
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> utf8;
    for (int i = 1; i < count; ++i) utf8.push_back(windows::narrow(arguments[i]));
    ::LocalFree(arguments);
    return utf8;
}

void useBinaryStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

void pauseForKey() {
    std::cout << "Press any key to continue . . . " << std::flush;
    // Piped answers must stay intact for the questions, so only a console is read.
    if (isConsole(STD_INPUT_HANDLE)) {
        const int key = _getch();
        // Arrow and function keys come as two codes; take the second too, so it does
        // not reach the file name prompt.
        if (key == 0 || key == 0xE0) _getch();
        // _getch takes Ctrl-C as a plain key; it still stops the program.
        if (key == 3) std::raise(SIGINT);
    }
    std::cout << "\n";
}

bool outputIsTerminal() { return isConsole(STD_OUTPUT_HANDLE); }

unsigned long consoleProcessCount() {
    // Two slots: enough to tell one process from several.
    DWORD processes[2];
    return ::GetConsoleProcessList(processes, 2);
}

bool inputIsConsole() { return isConsole(STD_INPUT_HANDLE); }

// Code pages 437 and 850, and the other OEM pages of Western consoles, show bytes 177
// and 219 as the shade and block cells; a UTF-8 console needs them in UTF-8. Any other
// page (or no console at all) gets the classic bytes, as a non-UTF-8 locale does on Linux.
CellStyle consoleCellStyle() { return ::GetConsoleOutputCP() == CP_UTF8 ? CellStyle::utf8 : CellStyle::codePage437; }

}  // namespace romdig
