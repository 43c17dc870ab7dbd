#include "about_window.h"

#include "control_factory.h"
#include "qt_text.h"

#include <QMessageBox>
#include <QPushButton>

namespace orderflip {

AboutWindow::AboutWindow(QWidget* owner, AddressOpener opener) : QDialog(owner), opener_(std::move(opener)) {
    controls_ = buildControls(*this, aboutDialogTemplate());
    for (const auto& [id, widget] : controls_) {
        auto* button = qobject_cast<QPushButton*>(widget);
        if (!button) continue;
        if (id == ids::aboutOkButton) button->setDefault(true);
        const int commandId = id;
        QObject::connect(button, &QPushButton::clicked, this, [this, commandId] { aboutCommand(commandId, *this); });
    }
    // At the top left of the owner's client area, not centred on it.
    if (owner) move(owner->mapToGlobal(QPoint(0, 0)));
}

QWidget* AboutWindow::control(int id) const {
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

void AboutWindow::openAddress(std::string_view address) {
    if (!opener_) return;
    const std::optional<std::string> failure = opener_(address);
    if (!failure) return;
    QMessageBox box(QMessageBox::Warning, toQString(boxCaption), toQString(*failure), QMessageBox::Ok, this);
    // The text holds a path, which must not be taken for markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void AboutWindow::end(int result) {
    done(result);
}

void AboutWindow::reject() {
    aboutCommand(ids::closeCommand, *this);
}

}  // namespace orderflip
