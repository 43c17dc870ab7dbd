// Qt's own texts (Yes and No, the file chooser) in Italian, like the rest.
#pragma once

class QCoreApplication;

namespace orderflip {

// Installs Qt's Italian translations when they are installed on the system;
// false when they are not, and the toolkit's texts stay in English.
bool loadToolkitTranslations(QCoreApplication& app);

}  // namespace orderflip
