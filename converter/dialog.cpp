#include "dialog.h"

#include "controls.h"

namespace orderflip {

namespace {

using ids::targetRadios;

int radioFor(ByteOrder order) {
    switch (order) {
    case ByteOrder::LittleEndian: return ids::littleEndianRadio;
    case ByteOrder::DoctorV64: return ids::doctorV64Radio;
    case ByteOrder::BigEndian: return ids::bigEndianRadio;
    case ByteOrder::None: break;
    }
    return 0;
}

ByteOrder orderForRadio(int id) {
    switch (id) {
    case ids::littleEndianRadio: return ByteOrder::LittleEndian;
    case ids::doctorV64Radio: return ByteOrder::DoctorV64;
    case ids::bigEndianRadio: return ByteOrder::BigEndian;
    default: return ByteOrder::None;
    }
}

constexpr std::string_view romPatterns[] = {"*.bin", "*.rom", "*.*64"};
constexpr FileFilter romFilter{"N64 ROM File", romPatterns};

}  // namespace

const FileFilter& romFileFilter() {
    return romFilter;
}

std::string joinedPatterns(const FileFilter& filter, std::string_view separator) {
    std::string joined;
    for (std::string_view pattern : filter.patterns) {
        if (!joined.empty()) joined += separator;
        joined += pattern;
    }
    return joined;
}

std::string filterLabel(const FileFilter& filter, std::string_view separator) {
    return std::string(filter.name) + "  (" + joinedPatterns(filter, separator) + ")";
}

void ConverterDialog::command(int id) {
    if (swapping()) {
        // Only closing gets through while work runs: it waits for the step under
        // way, which leaves image and backup whole, and then ends the program.
        if (id == ids::closeCommand || id == ids::exitButton) {
            quitWhenDone_ = true;
            swap_->stop();
        }
        return;
    }
    switch (id) {
    case ids::closeCommand:
    case ids::exitButton: window_.quit(0); break;
    case ids::loadButton: loadRom(); break;
    case ids::closeButton: closeRom(); break;
    case ids::swapButton:
        if (rom_.romLoaded) swap_ = SwapCommand::start(rom_, *this, runner_, [this] { swapFinished(); });
        break;
    case ids::aboutButton: window_.runAbout(); break;
    default: break;  // radio buttons check themselves
    }
}

void ConverterDialog::swapFinished() {
    // After a rename the chooser starts at the file's new name.
    lastChoice_ = rom_.romPath;
    if (quitWhenDone_) {
        window_.quit(0);
        return;
    }
    window_.focusControl(ids::swapButton);
}

int ConverterDialog::defaultButton() const {
    return rom_.romLoaded ? ids::swapButton : ids::loadButton;
}

std::optional<std::string> ConverterDialog::chooseRomFile() {
    auto chosen = window_.chooseFile(lastChoice_);
    if (chosen) lastChoice_ = *chosen;
    return chosen;
}

void ConverterDialog::loadRom() {
    if (const auto path = chooseRomFile()) openRom(*path);
}

bool ConverterDialog::loadPath(const std::string& path) {
    if (!canLoad()) return false;
    // The chooser then starts at this file, as after choosing it there.
    lastChoice_ = path;
    return openRom(path);
}

bool ConverterDialog::openRom(const std::string& path) {
    rom_.romPath = path;
    rom_.romTitle = std::string(fileNamePart(path));
    // A file that cannot be read is not loaded: the window stays as it was.
    if (!detectByteOrder(rom_, *this)) return false;
    window_.setCaption(captionFor(rom_.romTitle));
    window_.enableControl(ids::closeButton, true);
    window_.enableControl(ids::loadButton, false);
    // The next thing to do is to pick the target order.
    const int shown = radioFor(rom_.currentOrder);
    window_.focusControl(shown != 0 ? shown : targetRadios[0]);
    return true;
}

void ConverterDialog::closeRom() {
    window_.setControlText(ids::orderLabel, "");
    for (int id : targetRadios) window_.setChecked(id, false);
    window_.enableControl(ids::loadButton, true);
    window_.enableControl(ids::closeButton, false);
    window_.setCaption("Orderflip");
    rom_.romLoaded = false;
    // Not on to the next button, where a second key press would quit.
    window_.focusControl(ids::loadButton);
}

bool ConverterDialog::askYesNo(std::string_view text) {
    return window_.askYesNo(text);
}

ByteOrder ConverterDialog::selectedTarget() {
    for (int id : targetRadios) {
        if (window_.isChecked(id)) return orderForRadio(id);
    }
    return ByteOrder::None;
}

void ConverterDialog::showOrder(ByteOrder order) {
    for (int id : targetRadios) window_.setChecked(id, false);
    window_.setControlText(ids::orderLabel, orderText(order));
    if (order != ByteOrder::None) window_.setChecked(radioFor(order), true);
}

void ConverterDialog::setSwapBusy(bool busy) {
    // The window stays live while work runs: nothing may start a second command
    // or change the target under the first.
    for (int id : {ids::closeButton, ids::exitButton, ids::aboutButton, ids::swapButton, ids::littleEndianRadio,
                   ids::doctorV64Radio, ids::bigEndianRadio})
        window_.enableControl(id, !busy);
    window_.showBusy(busy);
}

void ConverterDialog::setProgressRange(int low, int high) {
    window_.setProgressRange(low, high);
}

void ConverterDialog::setProgress(int position) {
    window_.setProgress(position);
}

void ConverterDialog::setCaption(std::string_view text) {
    window_.setCaption(text);
}

void ConverterDialog::showMessage(std::string_view text) {
    window_.showMessage(text);
}

// The Windows release carries its pages as plain text, which any Windows opens.
std::string_view guideAddress() {
#ifdef _WIN32
    return "README.txt";
#else
    return "README.md";
#endif
}

std::string_view formatsAddress() {
#ifdef _WIN32
    return "byte-orders.txt";
#else
    return "byte-orders.md";
#endif
}

std::string documentFailureText(std::string_view path, bool missing) {
    return "Impossibile aprire il documento \"" + std::string(path) + "\": " +
           (missing ? "il file non esiste." : "nessun programma installato riesce ad aprirlo.");
}

void aboutCommand(int id, AboutWindowPort& about) {
    switch (id) {
    case ids::aboutOkButton:
    case ids::closeCommand: about.end(0); break;
    case ids::guidePageButton: about.openAddress(guideAddress()); break;
    case ids::formatsPageButton: about.openAddress(formatsAddress()); break;
    default: break;
    }
}

}  // namespace orderflip
