// The modal About window.
#pragma once

#include "dialog.h"
#include "main_window.h"

#include <QDialog>

#include <map>

namespace orderflip {

class AboutWindow final : public QDialog, public AboutWindowPort {
public:
    AboutWindow(QWidget* owner, AddressOpener opener);

    QWidget* control(int id) const;

    // AboutWindowPort
    void openAddress(std::string_view address) override;
    void end(int result) override;

    // Esc and the close box.
    void reject() override;

private:
    AddressOpener opener_;
    std::map<int, QWidget*> controls_;
};

}  // namespace orderflip
