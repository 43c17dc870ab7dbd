/*
 * Sets Italian as the default locale, then loads Qt's own qtbase translation for that locale from
 * Qt's translations folder and installs it on the application.
 */
#include "translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace orderflip {

bool loadToolkitTranslations(QCoreApplication& app) {
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    // Dates and sizes in the file chooser follow too.
    QLocale::setDefault(italian);
    // Parented to the application, so it lives as long as the installed translation is in use.
    auto* translator = new QTranslator(&app);
    if (!translator->load(italian, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Deleted at once when loading fails; the default locale stays Italian either way.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace orderflip
