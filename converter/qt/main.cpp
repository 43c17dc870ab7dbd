// orderflip: converts a cartridge image in place between its three byte orders.
#include "command_line.h"
#include "main_window.h"
#include "translations.h"

#include <QApplication>

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const orderflip::cli::Launch launch = orderflip::cli::chooseLaunch(arguments);
    // Decided before any window exists, so that the command line needs no display.
    if (!launch.window) return orderflip::cli::runOrderflipCommandLine(arguments, std::cout, std::cerr);

    QApplication app(argc, argv);
    orderflip::storeNoToolkitSettings();
    orderflip::loadToolkitTranslations(app);
    orderflip::MainWindow window;
    window.show();
    if (launch.file) window.loadFile(*launch.file);
    return QApplication::exec();
}
