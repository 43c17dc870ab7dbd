// orderflip: converts a cartridge image in place between its three byte orders.
#include "main_window.h"
#include "translations.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    orderflip::storeNoToolkitSettings();
    orderflip::loadToolkitTranslations(app);
    orderflip::MainWindow window;
    window.show();
    return QApplication::exec();
}
