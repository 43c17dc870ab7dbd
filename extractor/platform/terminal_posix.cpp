#include "platform/terminal.h"

#include <clocale>
#include <csignal>
#include <cstring>
#include <iostream>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

namespace romdig {

std::vector<std::string> programArguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

void useBinaryStandardStreams() {}

void pauseForKey() {
    std::cout << "Press any key to continue . . . " << std::flush;
    // Piped answers must stay intact for the questions, so only a terminal is read.
    if (::isatty(STDIN_FILENO)) {
        termios saved {};
        if (::tcgetattr(STDIN_FILENO, &saved) == 0) {
            termios raw = saved;
            // Interrupt keys arrive as plain bytes here, so that the terminal is
            // restored before they take effect; otherwise Ctrl-C would leave it raw.
            raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
            raw.c_cc[VMIN] = 1;
            raw.c_cc[VTIME] = 0;
            ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
            cc_t key = 0;
            const ssize_t got = ::read(STDIN_FILENO, &key, 1);
            // Arrow and function keys send several bytes at once; take the rest of
            // the key too, so it does not reach the file name prompt.
            raw.c_cc[VMIN] = 0;
            ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
            cc_t rest[16];
            [[maybe_unused]] const ssize_t more = ::read(STDIN_FILENO, rest, sizeof rest);
            ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
            if (got == 1 && (saved.c_lflag & ISIG) != 0 && key != _POSIX_VDISABLE) {
                if (key == saved.c_cc[VINTR]) std::raise(SIGINT);
                if (key == saved.c_cc[VQUIT]) std::raise(SIGQUIT);
            }
        }
    }
    std::cout << "\n";
}

bool outputIsTerminal() { return ::isatty(STDOUT_FILENO) != 0; }

unsigned long consoleProcessCount() { return 0; }

bool inputIsConsole() { return ::isatty(STDIN_FILENO) != 0; }

CellStyle consoleCellStyle() {
    std::setlocale(LC_CTYPE, "");
    return std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0 ? CellStyle::utf8 : CellStyle::codePage437;
}

}  // namespace romdig
