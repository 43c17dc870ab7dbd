// The command handling of the main window and the About window, over small
// interfaces to the real windows so that it runs without any toolkit.
#pragma once

#include "engine.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orderflip {

// The caption of every message box of the program.
inline constexpr std::string_view boxCaption = "Vidudadovez";

// What the image chooser offers: one filter, "*.*64" taking every extension that
// ends in 64.
struct FileFilter {
    std::string_view name;
    std::span<const std::string_view> patterns;
};
const FileFilter& romFileFilter();
// The filter's text in the chooser: the name, two blanks, and the patterns
// joined by `separator` in parentheses.
std::string filterLabel(const FileFilter& filter, std::string_view separator);
// The patterns joined by `separator`.
std::string joinedPatterns(const FileFilter& filter, std::string_view separator);

// What the dialog logic needs of the main window. Controls are named by the ids of
// controls.h.
class MainWindowPort {
public:
    virtual void enableControl(int id, bool enabled) = 0;
    virtual void setControlText(int id, std::string_view text) = 0;
    virtual void setChecked(int id, bool checked) = 0;
    virtual bool isChecked(int id) = 0;
    virtual void setCaption(std::string_view text) = 0;
    // Modal boxes captioned "Vidudadovez": Yes/No without icon, and OK only.
    virtual bool askYesNo(std::string_view text) = 0;
    virtual void showMessage(std::string_view text) = 0;
    // The open-file chooser for images, starting at `previous` when there is one.
    virtual std::optional<std::string> chooseFile(std::string_view previous) = 0;
    virtual void setProgressRange(int low, int high) = 0;
    virtual void setProgress(int position) = 0;
    // Keyboard focus to a control.
    virtual void focusControl(int id) = 0;
    // The busy pointer over the window while work runs.
    virtual void showBusy(bool busy) = 0;
    // Runs the About window modally; returns when it is closed.
    virtual void runAbout() = 0;
    // Ends the program with `code`.
    virtual void quit(int code) = 0;

protected:
    ~MainWindowPort() = default;
};

class AboutWindowPort {
public:
    virtual void openAddress(std::string_view address) = 0;
    virtual void end(int result) = 0;

protected:
    ~AboutWindowPort() = default;
};

// The main window's logic: commands, enabled states, captions, and the engine's
// view on top of the window port.
class ConverterDialog final : public ConverterView {
public:
    // Without a runner every step of a swap runs at once, on the calling thread.
    explicit ConverterDialog(MainWindowPort& window, StepRunner* runner = nullptr)
        : window_(window), runner_(runner ? *runner : immediate_) {}

    // A click, or the close box (ids::closeCommand). Closing during a swap ends
    // the program once the step under way is done.
    void command(int id);
    // What Return presses when the focus is on no push button.
    int defaultButton() const;
    bool swapping() const { return swap_ && !swap_->done(); }

    void loadRom();
    // Loads the image at `path` as a choice in the chooser would: a file named on
    // the command line or dropped on the window. Like "Carica ROM", only while no
    // image is loaded and no swap runs; false when refused or unreadable.
    bool loadPath(const std::string& path);
    bool canLoad() const { return !rom_.romLoaded && !swapping(); }
    void closeRom();
    // The chosen path, starting from the previous choice; nothing when cancelled.
    std::optional<std::string> chooseRomFile();

    const RomState& rom() const { return rom_; }

    // ConverterView
    bool askYesNo(std::string_view text) override;
    ByteOrder selectedTarget() override;
    void showOrder(ByteOrder order) override;
    void setSwapBusy(bool busy) override;
    void setProgressRange(int low, int high) override;
    void setProgress(int position) override;
    void setCaption(std::string_view text) override;
    void showMessage(std::string_view text) override;

private:
    void swapFinished();
    bool openRom(const std::string& path);

    MainWindowPort& window_;
    ImmediateRunner immediate_{[this](int position) { setProgress(position); }};
    StepRunner& runner_;
    RomState rom_;
    std::string lastChoice_;
    std::shared_ptr<SwapCommand> swap_;
    bool quitWhenDone_ = false;
};

// The addresses behind the About window's two page buttons: documents installed
// with the program, relative to their folder.
std::string_view guideAddress();
std::string_view formatsAddress();

// What the About window says when a page cannot be opened: the document at
// `path` is missing, or no program opened it.
std::string documentFailureText(std::string_view path, bool missing);

// The About window's command handling.
void aboutCommand(int id, AboutWindowPort& about);

}  // namespace orderflip
