// romdig: takes a ROM image apart into its resource files.
#include <iostream>

#include "cli/command_line.h"
#include "driver.h"
#include "platform/temporary_files.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
    romdig::installSignalHandling();
    romdig::useBinaryStandardStreams();
    std::ios::sync_with_stdio(false);
    romdig::cli::Edge edge{std::cin, std::cout, std::cerr, false, romdig::CellStyle::codePage437, nullptr};
    edge.outIsTerminal = romdig::outputIsTerminal();
    edge.cellStyle = romdig::consoleCellStyle();
    edge.pause = romdig::pauseForKey;
    const int status = romdig::cli::runCommandLine(romdig::programArguments(argc, argv), edge);
    if (romdig::waitBeforeClosing(romdig::consoleProcessCount(), romdig::inputIsConsole())) romdig::pauseForKey();
    std::cout.flush();
    // What could not be printed (a full disk, a closed stream) is lost: not a success.
    if (!std::cout && status == romdig::exitDone) {
        std::cerr << "romdig: cannot write to standard output\n";
        return romdig::exitIncomplete;
    }
    return status;
}
