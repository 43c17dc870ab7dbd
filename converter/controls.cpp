/*
 * Holds the two windows as constant tables of ControlSpec, each wrapped in a DialogTemplate that
 * the two accessors return by reference, and marks access keys in control texts. The tables have
 * static storage, so those references and the spans inside them stay valid for the whole program.
 * Ids repeat: every unaddressed text shares ids::staticText, and the About table reuses 1008 and
 * 1009 of the main window.
 */
#include "controls.h"

#include <array>

namespace orderflip {

namespace {

using enum ControlKind;
using namespace style;

// Entries follow tab order, so About comes last though it sits at the top right; x, y, width and
// height are dialog units of the client area.
constexpr std::array mainControls{
    ControlSpec{ids::loadButton, PushButton, "Carica ROM", 7, 7, 43, 15, defaultButton | tabStop, 'C'},
    ControlSpec{ids::closeButton, PushButton, "Chiudi ROM", 52, 7, 43, 15, defaultButton | tabStop | disabled, 'h'},
    ControlSpec{ids::exitButton, PushButton, "Esci", 97, 7, 43, 15, defaultButton | tabStop, 'E'},
    ControlSpec{ids::infoGroup, GroupBox, "Nintendo 64 ROM [informazioni]", 7, 27, 177, 101, 0},
    ControlSpec{ids::staticText, Label, "Ordine attuale:", 14, 40, 54, 9, 0},
    ControlSpec{ids::orderLabel, Label, "", 84, 39, 92, 12, centred | sunken},
    ControlSpec{ids::swapProgress, ProgressBar, "Progress1", 69, 110, 107, 11, 0},
    ControlSpec{ids::swapButton, PushButton, "Esegui Swap", 13, 107, 50, 15, tabStop, 'S'},
    ControlSpec{ids::staticText, Label, "Cambia l'ordine dei byte in:", 14, 55, 93, 11, 0},
    ControlSpec{ids::littleEndianRadio, RadioButton, "Little Endian [ D C B A ]", 14, 68, 121, 10, tabStop, 'L'},
    ControlSpec{ids::doctorV64Radio, RadioButton, "Doctor V64  [ B A D C ]", 14, 79, 121, 10, tabStop, 'D'},
    ControlSpec{ids::bigEndianRadio, RadioButton, "Big Endian   [ A B C D ]", 14, 90, 121, 10, tabStop, 'B'},
    ControlSpec{ids::aboutButton, PushButton, "About", 142, 7, 43, 15, defaultButton | tabStop, 'A'},
};

// The version is joined to the neighbouring literals at compile time, so ROMTOOLS_VERSION must
// expand to a string literal.
constexpr std::array aboutControls{
    ControlSpec{ids::aboutOkButton, PushButton, "Quanto mi importa", 16, 97, 71, 20,
                defaultButton | centred | tabStop | staticEdge, 'Q'},
    ControlSpec{ids::staticText, Label,
                "Orderflip " ROMTOOLS_VERSION ", ROM N64.\n"
                "Prodotto del tempo libero.\n"
                "Divertitevi con questo ma non lamentatevi se non serve a molto per la maggiorparte di voi :P\n",
                7, 7, 89, 52, centred | staticEdge},
    ControlSpec{ids::staticText, Label, "Ringraziamenti ai testers:", 9, 63, 84, 9, centred},
    ControlSpec{ids::formatsPageButton, PushButton, "Formati", 52, 74, 45, 13, flat | tabStop | staticEdge, 'F'},
    ControlSpec{ids::guidePageButton, PushButton, "Guida", 6, 74, 45, 13, flat | tabStop | staticEdge, 'G'},
    ControlSpec{0, Label, "Testi in italiano", 19, 88, 65, 9, 0},
};

constexpr DialogTemplate mainTemplate{"Orderflip", 191, 135, "Verdana", 8, true, mainControls};
constexpr DialogTemplate aboutTemplate{"Riguardo questo vidudadovez", 103, 127, "Verdana", 8, false, aboutControls};

}  // namespace

// Doubles every '&' before placing the mark. Example: "A&B" with key 'B' becomes "A&&B", then
// "A&&&B", shown as "A&B" with B underlined. The search is case-sensitive, and a key absent from
// the text leaves no mark.
std::string withAccessKey(std::string_view text, char key) {
    std::string marked;
    for (char c : text) {
        if (c == '&') marked += '&';
        marked += c;
    }
    if (key == 0) return marked;
    const auto at = marked.find(key);
    if (at != std::string::npos) marked.insert(at, 1, '&');
    return marked;
}

const DialogTemplate& mainDialogTemplate() {
    return mainTemplate;
}

const DialogTemplate& aboutDialogTemplate() {
    return aboutTemplate;
}

}  // namespace orderflip
