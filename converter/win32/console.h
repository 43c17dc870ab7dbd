// orderflip.exe is a window program (GUI subsystem), so that starting it from
// Explorer opens no console. For `orderflip --to ...` it writes to whatever
// standard output it was given (a pipe, a file), or else to the console of the
// program that started it, such as cmd.exe or PowerShell.
#pragma once

namespace orderflip::win32 {

class ConsoleOutput {
public:
    // Connects standard output and error for a command-line run.
    ConsoleOutput();
    // Puts back the console's code page.
    ~ConsoleOutput();
    ConsoleOutput(const ConsoleOutput&) = delete;
    ConsoleOutput& operator=(const ConsoleOutput&) = delete;

private:
    unsigned oldCodePage_ = 0;
};

}  // namespace orderflip::win32
