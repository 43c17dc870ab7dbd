// The main window: widgets built from the control table, clicks turned into
// command ids for the dialog logic, and the modal boxes and chooser it asks for.
#pragma once

#include "dialog.h"
#include "thread_runner.h"

#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>

class QMimeData;

namespace orderflip {

// How the program ends and how a page address is opened; tests replace both. An
// opener gives back what to tell the user when the page could not be opened.
using QuitHandler = std::function<void(int code)>;
using AddressOpener = std::function<std::optional<std::string>(std::string_view address)>;

void quitApplication(int code);
// Opens the page with the desktop's program for it; a document of this program
// that is missing is not handed on.
std::optional<std::string> openInBrowser(std::string_view address);
// Keeps Qt from saving the file chooser's history and layout into the user's
// settings; call once, before any window is made.
void storeNoToolkitSettings();

class MainWindow final : public QWidget, public MainWindowPort {
public:
    explicit MainWindow(QuitHandler quit = quitApplication, AddressOpener opener = openInBrowser);

    // The control with this id, as built from the table.
    QWidget* control(int id) const;
    const ConverterDialog& logic() const { return logic_; }
    // Loads an image as "Carica ROM" would, without the chooser: a file named on
    // the command line. Refused while an image is loaded.
    bool loadFile(const std::string& path) { return logic_.loadPath(path); }

    // MainWindowPort
    void enableControl(int id, bool enabled) override;
    void setControlText(int id, std::string_view text) override;
    void setChecked(int id, bool checked) override;
    bool isChecked(int id) override;
    void setCaption(std::string_view text) override;
    bool askYesNo(std::string_view text) override;
    void showMessage(std::string_view text) override;
    std::optional<std::string> chooseFile(std::string_view previous) override;
    void setProgressRange(int low, int high) override;
    void setProgress(int position) override;
    void focusControl(int id) override;
    void showBusy(bool busy) override;
    void runAbout() override;
    void quit(int code) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Return and Enter that no push button took.
    void keyPressEvent(QKeyEvent* event) override;
    // One local file dropped on the window loads it, while "Carica ROM" could;
    // otherwise the pointer shows the drop is refused.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // One tab stop for the radio buttons: the checked one, or the first.
    void updateRadioTabStop();
    // The one local file a drag carries, when the window can load it now.
    std::optional<std::string> loadableDrop(const QMimeData* data) const;

    QuitHandler quit_;
    AddressOpener opener_;
    ThreadRunner runner_{*this, [this](int position) { setProgress(position); }};
    ConverterDialog logic_{*this, &runner_};
    std::map<int, QWidget*> controls_;
};

}  // namespace orderflip
