/*
 * Builds a window's widgets from a control table. The window's font is set first, because the base
 * units are measured from that font and then size the window. Each control's dialog-unit rectangle
 * is scaled to pixels with the same base units. One widget per entry is created by kind and made a
 * child of the window. Only entries with a real id go into the returned map.
 */
#include "control_factory.h"

#include "dialog_units.h"
#include "qt_text.h"

#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace orderflip {

namespace {

QWidget* makeWidget(const ControlSpec& item, QWidget& parent) {
    // Push and radio buttons show the access key marked in their text; group boxes and labels use
    // the bare text.
    const QString text = toQString(withAccessKey(item.text, item.accessKey));
    switch (item.kind) {
    case ControlKind::PushButton: {
        auto* button = new QPushButton(text, &parent);
        // Keeps buttons from taking Return on their own; the window's key handler chooses which
        // button Return clicks.
        button->setAutoDefault(false);
        if (item.style & style::flat) {
            button->setFlat(true);
            // A flat button with a thin edge, as a link-like button looks elsewhere.
            if (item.style & style::staticEdge)
                button->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid palette(mid); }"
                                                     "QPushButton:pressed { background: palette(midlight); }"));
        }
        return button;
    }
    case ControlKind::GroupBox: return new QGroupBox(toQString(item.text), &parent);
    case ControlKind::Label: {
        auto* label = new QLabel(toQString(item.text).trimmed(), &parent);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment((item.style & style::centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
        if (item.style & (style::sunken | style::staticEdge)) {
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            label->setLineWidth(1);
        }
        return label;
    }
    case ControlKind::ProgressBar: {
        auto* bar = new QProgressBar(&parent);
        bar->setTextVisible(false);
        // Starts as a percentage until the caller sets another range.
        bar->setRange(0, 100);
        bar->setValue(0);
        return bar;
    }
    case ControlKind::RadioButton: return new QRadioButton(text, &parent);
    }
    return nullptr;
}

}  // namespace

std::map<int, QWidget*> buildControls(QWidget& window, const DialogTemplate& layout) {
    QFont font(toQString(layout.fontFamily), layout.pointSize, layout.bold ? QFont::Bold : QFont::Normal);
    window.setFont(font);
    window.setWindowTitle(toQString(layout.caption));
    // Read back after setFont, so sizes follow the font now on the window. For example, a width of
    // 200 units with x = 7 gives 200 × 7 / 4 = 350 pixels.
    const BaseUnits units = baseUnitsOf(window.font());
    window.setFixedSize(toPixels(0, 0, layout.width, layout.height, units).size());

    std::map<int, QWidget*> controls;
    for (const ControlSpec& item : layout.controls) {
        QWidget* widget = makeWidget(item, window);
        widget->setGeometry(toPixels(item.x, item.y, item.width, item.height, units));
        widget->setEnabled(!(item.style & style::disabled));
        if (qobject_cast<QPushButton*>(widget) || qobject_cast<QRadioButton*>(widget))
            widget->setFocusPolicy(item.style & style::tabStop ? Qt::StrongFocus : Qt::ClickFocus);
        // Entries with id 0 or the shared static-text id are left out, so labels sharing one id
        // never overwrite each other; the window still owns them as children.
        if (item.id != ids::staticText && item.id != 0) controls[item.id] = widget;
    }
    return controls;
}

}  // namespace orderflip
