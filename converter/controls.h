// The two windows as tables of controls keyed by id: texts, positions and sizes in
// dialog units, and styles. The Qt edge builds the widgets from these tables; the
// dialog logic refers to controls by these ids.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace orderflip {

namespace ids {
// Main window
inline constexpr int loadButton = 1000;
inline constexpr int closeButton = 1001;
inline constexpr int exitButton = 1002;
inline constexpr int infoGroup = 1003;
inline constexpr int orderLabel = 1004;
inline constexpr int swapProgress = 1005;
inline constexpr int swapButton = 1006;
inline constexpr int littleEndianRadio = 1007;
inline constexpr int doctorV64Radio = 1008;
inline constexpr int bigEndianRadio = 1009;
inline constexpr int aboutButton = 1010;
// The close box, Alt+F4 and Esc in the About window
inline constexpr int closeCommand = 2;
// About window
inline constexpr int aboutOkButton = 1;
inline constexpr int formatsPageButton = 1008;
inline constexpr int guidePageButton = 1009;
// Texts that are never addressed
inline constexpr int staticText = -1;
// The target orders' radio buttons, in the order they are asked which is checked
inline constexpr int targetRadios[] = {littleEndianRadio, doctorV64Radio, bigEndianRadio};
}  // namespace ids

enum class ControlKind { PushButton, GroupBox, Label, ProgressBar, RadioButton };

namespace style {
inline constexpr unsigned defaultButton = 1u << 0;
inline constexpr unsigned tabStop = 1u << 1;
inline constexpr unsigned disabled = 1u << 2;
inline constexpr unsigned centred = 1u << 3;
inline constexpr unsigned sunken = 1u << 4;  // sunken edge around a text
inline constexpr unsigned staticEdge = 1u << 5;
inline constexpr unsigned flat = 1u << 6;
}  // namespace style

struct ControlSpec {
    int id;
    ControlKind kind;
    std::string_view text;
    int x, y, width, height;  // dialog units
    unsigned style;
    // The letter of `text` that Alt presses the control with, shown underlined; 0
    // for none. Radio buttons that follow one another form one tab stop.
    char accessKey = 0;
};

struct DialogTemplate {
    std::string_view caption;
    int width, height;  // dialog units, client area
    std::string_view fontFamily;
    int pointSize;
    bool bold;
    std::span<const ControlSpec> controls;  // in tab order
};

// A control's text marked the way both toolkits mark an access key: "&" before the
// first `key` in it, and every "&" of the text itself doubled.
std::string withAccessKey(std::string_view text, char key);

const DialogTemplate& mainDialogTemplate();
const DialogTemplate& aboutDialogTemplate();

}  // namespace orderflip
