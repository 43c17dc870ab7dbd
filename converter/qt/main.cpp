// orderflip: converts a cartridge image in place between its three byte orders.
#include "command_line.h"
#include "main_window.h"
#include "process_signals.h"
#include "translations.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr const char* noDisplayLine = "orderflip: no display; use orderflip --to to convert from the command line\n";

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Whether Qt can be asked for a window here: a platform named outright, or an
// X11 or Wayland display to connect to.
bool displayNamed() {
    return isSet("QT_QPA_PLATFORM") || isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

QtMessageHandler toolkitHandler = nullptr;

// A display that is named but cannot be reached ends in Qt's fatal message and
// an abort; the user gets the same line and status as for no display at all.
void noDisplayOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        std::fputs(noDisplayLine, stderr);
        std::_Exit(orderflip::cli::exitUsage);
    }
    if (toolkitHandler) toolkitHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
    orderflip::prepareProcess();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const orderflip::cli::Launch launch = orderflip::cli::chooseLaunch(arguments);
    // Decided before any window exists, so that the command line needs no display.
    if (!launch.window) return orderflip::cli::runOrderflipCommandLine(arguments, std::cout, std::cerr);
    if (!displayNamed()) {
        std::fputs(noDisplayLine, stderr);
        return orderflip::cli::exitUsage;
    }

    toolkitHandler = qInstallMessageHandler(noDisplayOnFatal);
    QApplication app(argc, argv);
    qInstallMessageHandler(toolkitHandler);
    orderflip::storeNoToolkitSettings();
    orderflip::loadToolkitTranslations(app);
    orderflip::MainWindow window;
    window.show();
    if (launch.file) window.loadFile(*launch.file);
    return QApplication::exec();
}
