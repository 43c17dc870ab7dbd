// The loaded image and the commands that work on it: detection, the swap and the
// final rename. The engine reaches the window only through ConverterView.
#pragma once

#include "byte_order.h"
#include "files.h"
#include "image_buffer.h"
#include "image_file.h"
#include "step_runner.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace orderflip {

// What the engine needs of the main window.
class ConverterView {
public:
    // Modal Yes/No question; anything but Yes is no.
    virtual bool askYesNo(std::string_view text) = 0;
    // The order of the first checked radio button (little endian, Doctor V64, big
    // endian), None when none is checked.
    virtual ByteOrder selectedTarget() = 0;
    // Order label and radio buttons; None checks nothing.
    virtual void showOrder(ByteOrder order) = 0;
    // While busy, work runs away from the window: nothing that could start another
    // command or change the target may be used.
    virtual void setSwapBusy(bool busy) = 0;
    virtual void setProgressRange(int low, int high) = 0;
    virtual void setProgress(int position) = 0;
    virtual void setCaption(std::string_view text) = 0;
    // Modal message with one OK button: why a command stopped.
    virtual void showMessage(std::string_view text) = 0;

protected:
    ~ConverterView() = default;
};

// The one image that is loaded; lives as long as the window.
struct RomState {
    std::string romPath;   // full path of the image
    std::string romTitle;  // file-name part of romPath
    bool romLoaded = false;
    ByteOrder currentOrder = ByteOrder::None;
};

inline constexpr std::string_view backupQuestion = "Creo un file di backup della ROM?  ";
inline constexpr std::string_view finalQuestion = "Swap Completo! Correzione finale della ROM? ";
inline constexpr std::string_view pickTargetMessage =
    "Scegli l'ordine dei byte in cui convertire la ROM, poi premi di nuovo \"Esegui Swap\".";

// "Orderflip - <title>"
std::string captionFor(std::string_view title);

// The part of `path` after its last folder separator ('/', and on Windows also
// '\\' and a drive's ':').
std::string_view fileNamePart(std::string_view path);

// `path` with the extension of its file-name part (from the last '.') replaced by
// `extension`; a name without a '.' gets `extension` appended.
std::string withExtension(std::string_view path, std::string_view extension);

// Classifies the image at rom.romPath by its first byte and shows the order. When
// the file cannot be read, tells the user, changes nothing and returns false.
bool detectByteOrder(RomState& rom, ConverterView& view);

// The swap command: converts the image to the order picked in the window, with an
// optional backup first and an optional rename after. Reading, the backup,
// converting and writing run through a StepRunner; the questions, messages and
// every change to the window happen on the window's thread in between.
class SwapCommand : public std::enable_shared_from_this<SwapCommand> {
public:
    // Starts the command; `finished` runs once it has ended, whichever way.
    static std::shared_ptr<SwapCommand> start(RomState& rom, ConverterView& view, StepRunner& runner,
                                              std::function<void()> finished = {});

    // Ends the command after the step under way, asking nothing more. Every step
    // leaves the image and the backup whole, so this is always safe.
    void stop() { stopRequested_ = true; }
    bool done() const { return done_; }

    SwapCommand(RomState& rom, ConverterView& view, StepRunner& runner, std::function<void()> finished);

private:
    void begin();
    void afterRead();
    void afterBackup();
    void afterWrite();
    void finish();
    void setBusy(bool busy);
    // False, after finishing, when a stop was asked for.
    bool goOn();

    RomState& rom_;
    ConverterView& view_;
    StepRunner& runner_;
    std::function<void()> finished_;
    bool stopRequested_ = false;
    bool done_ = false;
    bool busy_ = false;

    // Owned by the step under way while it runs, by the window's thread otherwise.
    std::string path_;
    ByteOrder target_ = ByteOrder::None;
    ImageBuffer image_;
    FileIdentity identity_;
    ImageRead read_;
    ByteOrder from_ = ByteOrder::None;
    int error_ = 0;
    std::string backupName_;
    bool oldBackupExisted_ = false;
    bool inPlace_ = false;
    int restoreError_ = 0;
};

// The whole swap on the calling thread.
void swapRom(RomState& rom, ConverterView& view);

// Gives the file the extension of `target`, never replacing another file. On
// success the state and the caption follow the file; on failure the user is told.
bool renameRom(RomState& rom, ByteOrder target, ConverterView& view);

}  // namespace orderflip
