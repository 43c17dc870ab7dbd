// orderflip: converts a cartridge image in place between its three byte orders.
#include "main_window.h"
#include "translations.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    // Answered before any window exists, so that it needs no display.
    if (argc == 2 && (std::strcmp(argv[1], "-V") == 0 || std::strcmp(argv[1], "--version") == 0)) {
        std::puts("orderflip " ROMTOOLS_VERSION);
        return 0;
    }
    QApplication app(argc, argv);
    orderflip::storeNoToolkitSettings();
    orderflip::loadToolkitTranslations(app);
    orderflip::MainWindow window;
    window.show();
    return QApplication::exec();
}
