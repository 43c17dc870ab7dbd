// romdig: takes a ROM image apart into its resource files.
#include <iostream>

#include "console.h"
#include "driver.h"
#include "terminal.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    romdig::RunOptions options;
    if (argc > 1) options.imageName = argv[1];
    options.cellStyle = romdig::consoleCellStyle();
    options.pause = romdig::pauseForKey;

    romdig::Console console(std::cin, std::cout);
    const int status = romdig::runRomdig(options, console);
    std::cout.flush();
    return status;
}
