/*
 * Turns an About-page address into a QUrl; absolute addresses pass through, and relative ones
 * become a local file found by locateDocument from the program's folder.
 */
#include "documents.h"

#include "qt_text.h"

#include <QCoreApplication>

namespace orderflip {

namespace fs = std::filesystem;

QUrl pageUrl(std::string_view address) {
    QUrl url(toQString(address));
    if (!url.isRelative()) return url;
    const fs::path programDir = QCoreApplication::applicationDirPath().toStdString();
    return QUrl::fromLocalFile(QString::fromStdString(locateDocument(address, programDir).string()));
}

}  // namespace orderflip
