#include "dialog_template.h"

#include "win_text.h"

#include <commctrl.h>
#include <string>
#include <string_view>

namespace orderflip::win32 {

namespace {

// Predefined window classes, by the ordinals of the template format.
constexpr WORD buttonClass = 0x0080;
constexpr WORD staticClass = 0x0082;

class TemplateWriter {
public:
    void word(WORD value) { words_.push_back(value); }
    void dword(DWORD value) {
        word(LOWORD(value));
        word(HIWORD(value));
    }
    void text(std::string_view utf8) {
        for (wchar_t c : platform::widen(utf8)) word(static_cast<WORD>(c));
        word(0);
    }
    void wideText(std::wstring_view wide) {
        for (wchar_t c : wide) word(static_cast<WORD>(c));
        word(0);
    }
    void alignToDword() {
        if (words_.size() % 2) word(0);
    }
    std::vector<WORD> take() { return std::move(words_); }

private:
    std::vector<WORD> words_;
};

struct ItemLook {
    DWORD style;
    DWORD exStyle;
};

ItemLook lookOf(const ControlSpec& item, bool followsRadio) {
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD exStyle = 0;
    if (item.style & style::disabled) style |= WS_DISABLED;
    if (item.style & style::staticEdge) exStyle |= WS_EX_STATICEDGE;
    const bool radio = item.kind == ControlKind::RadioButton;
    // Radio buttons that follow one another are one group and one tab stop, which
    // the dialog manager puts on the checked one; every other control starts a
    // group of its own.
    if (!(radio && followsRadio)) {
        style |= WS_GROUP;
        if (item.style & style::tabStop) style |= WS_TABSTOP;
    }
    switch (item.kind) {
    case ControlKind::PushButton:
        // Which button Return presses is set at run time (DM_SETDEFID).
        style |= BS_PUSHBUTTON;
        if (item.style & style::flat) style |= BS_FLAT;
        if (item.style & style::centred) style |= BS_CENTER;
        break;
    case ControlKind::GroupBox: style = (style & ~WS_TABSTOP) | BS_GROUPBOX; break;
    case ControlKind::Label:
        style |= SS_NOPREFIX | (item.style & style::centred ? SS_CENTER : SS_LEFT);
        if (item.style & style::sunken) style |= SS_SUNKEN;
        break;
    case ControlKind::ProgressBar:
        style |= PBS_SMOOTH | WS_BORDER;
        break;
    case ControlKind::RadioButton: style |= BS_AUTORADIOBUTTON; break;
    }
    return {style, exStyle};
}

}  // namespace

std::vector<WORD> buildDialogTemplate(const DialogTemplate& layout) {
    TemplateWriter out;
    out.word(1);       // version
    out.word(0xFFFF);  // extended template
    out.dword(0);      // help id
    out.dword(0);      // extended style
    out.dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK | DS_SETFONT);
    out.word(static_cast<WORD>(layout.controls.size()));
    // At 0, 0: the top left corner of the screen, or of the owner's client area.
    out.word(0);
    out.word(0);
    out.word(static_cast<WORD>(layout.width));
    out.word(static_cast<WORD>(layout.height));
    out.word(0);  // no menu
    out.word(0);  // the standard dialog class
    out.text(layout.caption);
    out.word(static_cast<WORD>(layout.pointSize));
    out.word(layout.bold ? FW_BOLD : FW_NORMAL);
    out.word(DEFAULT_CHARSET << 8);  // not italic; the character set
    out.text(layout.fontFamily);

    bool previousRadio = false;
    for (const ControlSpec& item : layout.controls) {
        out.alignToDword();
        const ItemLook look = lookOf(item, previousRadio);
        previousRadio = item.kind == ControlKind::RadioButton;
        out.dword(0);  // help id
        out.dword(look.exStyle);
        out.dword(look.style);
        out.word(static_cast<WORD>(item.x));
        out.word(static_cast<WORD>(item.y));
        out.word(static_cast<WORD>(item.width));
        out.word(static_cast<WORD>(item.height));
        // Texts that are never addressed share the id the dialog manager gives
        // such controls.
        out.dword(item.id == ids::staticText ? static_cast<DWORD>(-1) : static_cast<DWORD>(item.id));
        switch (item.kind) {
        case ControlKind::PushButton:
        case ControlKind::GroupBox:
        case ControlKind::RadioButton:
            out.word(0xFFFF);
            out.word(buttonClass);
            break;
        case ControlKind::Label:
            out.word(0xFFFF);
            out.word(staticClass);
            break;
        case ControlKind::ProgressBar: out.wideText(PROGRESS_CLASSW); break;
        }
        // Labels show their text as it is (SS_NOPREFIX); on buttons "&" marks the key.
        out.text(item.kind == ControlKind::Label ? std::string(item.text) : withAccessKey(item.text, item.accessKey));
        out.word(0);  // no creation data
    }
    return out.take();
}

}  // namespace orderflip::win32
