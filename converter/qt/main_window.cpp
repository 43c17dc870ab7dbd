#include "main_window.h"

#include "about_window.h"
#include "control_factory.h"
#include "documents.h"
#include "qt_text.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QUrl>

namespace orderflip {

namespace {

using ids::targetRadios;

}  // namespace

void quitApplication(int code) {
    QCoreApplication::exit(code);
}

std::optional<std::string> openInBrowser(std::string_view address) {
    const QUrl url = pageUrl(address);
    const std::string where =
        (url.isLocalFile() ? QFile::encodeName(url.toLocalFile()) : url.toString().toUtf8()).toStdString();
    if (url.isLocalFile() && !QFile::exists(url.toLocalFile())) return documentFailureText(where, true);
    if (!QDesktopServices::openUrl(url)) return documentFailureText(where, false);
    return std::nullopt;
}

void storeNoToolkitSettings() {
    // Qt's file chooser writes its settings whenever it closes; orderflip keeps
    // none. Settings under a path that can never be created are read as empty and
    // never written.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
}

MainWindow::MainWindow(QuitHandler quit, AddressOpener opener)
    : quit_(std::move(quit)), opener_(std::move(opener)) {
    controls_ = buildControls(*this, mainDialogTemplate());
    for (const auto& [id, widget] : controls_) {
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            const int commandId = id;
            QObject::connect(button, &QAbstractButton::clicked, this, [this, commandId] { logic_.command(commandId); });
        }
    }
    for (int id : targetRadios) {
        if (auto* radio = qobject_cast<QRadioButton*>(control(id)))
            QObject::connect(radio, &QRadioButton::toggled, this, [this] { updateRadioTabStop(); });
    }
    updateRadioTabStop();
    setAcceptDrops(true);
    // The window opens at the top left corner of the screen, not centred.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) move(screen->geometry().topLeft());
}

QWidget* MainWindow::control(int id) const {
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

void MainWindow::enableControl(int id, bool enabled) {
    if (QWidget* widget = control(id)) widget->setEnabled(enabled);
}

void MainWindow::setControlText(int id, std::string_view text) {
    QWidget* widget = control(id);
    if (auto* label = qobject_cast<QLabel*>(widget)) label->setText(toQString(text));
    else if (auto* button = qobject_cast<QAbstractButton*>(widget)) button->setText(toQString(text));
}

void MainWindow::setChecked(int id, bool checked) {
    auto* button = qobject_cast<QAbstractButton*>(control(id));
    if (!button || button->isChecked() == checked) return;
    // A checked radio button of a group refuses to be unchecked while the group is
    // exclusive; the window needs "none checked" after a close or an unknown order.
    const bool exclusive = button->autoExclusive();
    button->setAutoExclusive(false);
    button->setChecked(checked);
    button->setAutoExclusive(exclusive);
    updateRadioTabStop();
}

void MainWindow::updateRadioTabStop() {
    QWidget* stop = nullptr;
    for (int id : targetRadios) {
        auto* radio = qobject_cast<QRadioButton*>(control(id));
        if (radio && (radio->isChecked() || !stop)) stop = radio;
        if (radio && radio->isChecked()) break;
    }
    // Arrow keys move within the group, checking as they go.
    for (int id : targetRadios) {
        if (QWidget* radio = control(id)) radio->setFocusPolicy(radio == stop ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

bool MainWindow::isChecked(int id) {
    auto* button = qobject_cast<QAbstractButton*>(control(id));
    return button && button->isChecked();
}

void MainWindow::setCaption(std::string_view text) {
    setWindowTitle(toQString(text));
}

bool MainWindow::askYesNo(std::string_view text) {
    QMessageBox box(QMessageBox::NoIcon, toQString(boxCaption), toQString(text), QMessageBox::Yes | QMessageBox::No,
                    this);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}

void MainWindow::showMessage(std::string_view text) {
    QMessageBox box(QMessageBox::Warning, toQString(boxCaption), toQString(text), QMessageBox::Ok, this);
    // The text can hold a file name, which must not be taken for markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

std::optional<std::string> MainWindow::chooseFile(std::string_view previous) {
    QFileDialog chooser(this);
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    chooser.setFileMode(QFileDialog::ExistingFile);
    // Qt reads the patterns from the parentheses, separated by blanks.
    chooser.setNameFilter(toQString(filterLabel(romFileFilter(), " ")));
    if (!previous.empty()) chooser.selectFile(toQString(previous));
    if (chooser.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = chooser.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return QFile::encodeName(files.first()).toStdString();
}

void MainWindow::setProgressRange(int low, int high) {
    if (auto* bar = qobject_cast<QProgressBar*>(control(ids::swapProgress))) bar->setRange(low, high);
}

void MainWindow::setProgress(int position) {
    if (auto* bar = qobject_cast<QProgressBar*>(control(ids::swapProgress))) bar->setValue(position);
}

void MainWindow::focusControl(int id) {
    if (QWidget* widget = control(id)) widget->setFocus(Qt::OtherFocusReason);
}

void MainWindow::showBusy(bool busy) {
    if (busy) {
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
    }
}

void MainWindow::runAbout() {
    AboutWindow about(this, opener_);
    about.exec();
}

void MainWindow::quit(int code) {
    quit_(code);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The logic decides: the close box ends the program like "Esci".
    event->ignore();
    logic_.command(ids::closeCommand);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    if ((event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) || event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The push button with the focus, else the one the dialog logic names.
    auto* button = qobject_cast<QPushButton*>(focusWidget());
    if (!button) button = qobject_cast<QPushButton*>(control(logic_.defaultButton()));
    if (button && button->isEnabled()) button->click();
    event->accept();
}

std::optional<std::string> MainWindow::loadableDrop(const QMimeData* data) const {
    if (!logic_.canLoad() || !data || !data->hasUrls()) return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile()) return std::nullopt;
    return QFile::encodeName(urls.first().toLocalFile()).toStdString();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (loadableDrop(event->mimeData())) event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (loadableDrop(event->mimeData())) event->acceptProposedAction();
    else event->ignore();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const auto path = loadableDrop(event->mimeData());
    if (!path) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // After the drop has ended, so that a message about an unreadable file does
    // not hold the program the file came from.
    QMetaObject::invokeMethod(this, [this, file = *path] { logic_.loadPath(file); }, Qt::QueuedConnection);
}

}  // namespace orderflip
