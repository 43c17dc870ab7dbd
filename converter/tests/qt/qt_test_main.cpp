// The Qt window tests need one QApplication for the whole run; they run headless.
#include "main_window.h"
#include "translations.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#if defined(__SANITIZE_ADDRESS__)
// Qt and fontconfig keep allocations until exit; this covers test listing too,
// which runs outside ctest's environment.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}
#endif

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Whatever Qt would save as user settings lands in the build folder, where a
    // test can see it, and never in the home folder.
    ::setenv("XDG_CONFIG_HOME", (std::filesystem::current_path() / "qt-config").c_str(), 1);
    QApplication app(argc, argv);
    orderflip::storeNoToolkitSettings();
    // As the program does; a test checks that it worked.
    orderflip::loadToolkitTranslations(app);
    // The chooser under test is Qt's own, the same on every desktop.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
