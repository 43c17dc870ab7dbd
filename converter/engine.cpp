/*
 * Drives a byte-order swap of a loaded image as a chain of steps: read the file, optionally write
 * a ".bak" copy, convert in memory and write back, then optionally rename to the new order's
 * extension. Each heavy step runs through the StepRunner with a continuation (afterRead,
 * afterBackup, afterWrite), and both lambdas hold a shared_ptr to the command, so it outlives the
 * caller's handle while steps are pending. Questions and messages come only between steps, where
 * goOn also honours a stop request. Every path ends in finish, which releases the image, clears
 * the busy state and calls the finished callback.
 */
#include "engine.h"

#include "failure_text.h"
#include "files.h"
#include "image_buffer.h"
#include "image_file.h"
#include "safe_write.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace orderflip {

namespace {

// Ending of every message after which the file on disk is untouched; it starts with a blank so it
// can follow a full stop directly.
constexpr const char* unchanged = " La ROM non è stata modificata.";

std::string quoted(std::string_view text) {
    // Appended piece by piece: "\"" + std::string(text) trips a false -Wrestrict
    // warning of GCC 12.
    std::string result;
    result.reserve(text.size() + 2);
    result += '"';
    result += text;
    result += '"';
    return result;
}

// Where each step moves the bar, out of 1000.
struct Stage {
    // Positions within the 0 to 1000 bar: reading takes 300, backup 200, conversion 100 and
    // writing 400; without a backup the bar jumps from 300 to 500.
    int low, high;
};
constexpr Stage readStage{0, 300};
constexpr Stage backupStage{300, 500};
constexpr Stage convertStage{500, 600};
constexpr Stage writeStage{600, 1000};

// The bytes done in one step as a bar position, reported only when it moves.
ByteProgress stageProgress(const StepRunner::Report& report, Stage stage, const ImageBuffer& image) {
    // Captures report and image by reference, so both must outlive the callback. last starts at -1
    // so the first call always reports. Example: backup stage, 1000 bytes, done 250 gives 300 +
    // 200 * 250 / 1000 = 350; done is clamped to the total, and an empty image reports the stage's
    // end at once.
    return [&report, &image, stage, last = -1](std::uint64_t done) mutable {
        const std::uint64_t total = image.size();
        const int span = stage.high - stage.low;
        const int position =
            stage.low + (total == 0 ? span : static_cast<int>(span * std::min(done, total) / total));
        if (position == last) return;
        last = position;
        report(position);
    };
}

// Returns an empty text for None and NotImage; TooLarge names the size the read reported, in
// bytes.
std::string readFailureText(const ImageRead& read, const std::string& path) {
    switch (read.failure) {
    case ImageRead::Failure::Open:
        return "Impossibile aprire la ROM " + quoted(path) + ": " + errorText(read.error) + "." + unchanged;
    case ImageRead::Failure::TooLarge:
        return "La ROM " + quoted(path) + " è troppo grande per essere caricata in memoria (" +
               std::to_string(read.size) + " byte)." + unchanged;
    case ImageRead::Failure::Read:
        return "Impossibile leggere la ROM " + quoted(path) + ": " + errorText(read.error) + "." + unchanged;
    case ImageRead::Failure::None:
    case ImageRead::Failure::NotImage: break;  // the window reads any file
    }
    return {};
}

// None reads as an unknown format; any other order as "in" followed by its orderText.
std::string orderDescription(ByteOrder order) {
    return order == ByteOrder::None ? "in un formato sconosciuto" : "in " + std::string(orderText(order));
}

// Three outcomes: a write not done in place left the file untouched; an in-place write with
// restoreError 0 was undone; otherwise the file is partly converted, and the text names the backup
// only when backupName is not empty, which it is when no backup was asked for.
std::string writeFailureText(const std::string& path, int error, bool inPlace, int restoreError,
                             const std::string& backupName) {
    std::string text = "Scrittura della ROM " + quoted(path) + " non riuscita: " + errorText(error) + ".";
    if (!inPlace) return text + unchanged;
    text += " La cartella non permette di creare file, perciò la ROM è stata scritta sul posto";
    if (restoreError == 0) return text + " e poi riportata com'era." + unchanged;
    text += "; non è stato possibile riportarla com'era (" + errorText(restoreError) +
            "): la ROM è danneggiata, in parte convertita e in parte no.";
    return text + (backupName.empty() ? " Non è stato fatto alcun backup."
                                      : " Il backup della ROM originale è in " + quoted(backupName) + ".");
}

}  // namespace

std::string captionFor(std::string_view title) {
    return "Orderflip - " + std::string(title);
}

// Scans back from the end to the last separator: "roms/a.z64" gives "a.z64", a path without
// separator gives itself, and one ending in a separator gives an empty name.
std::string_view fileNamePart(std::string_view path) {
    std::size_t start = path.size();
    while (start > 0 && !isPathSeparator(path[start - 1])) --start;
    return path.substr(start);
}

// Only a dot inside the file name counts, so a dot in a folder name is kept; the dot is cut off
// with the old extension, so `extension` must bring its own. Example: "dir.v/game" with ".z64"
// gives "dir.v/game.z64", and "a.n64" gives "a.z64".
std::string withExtension(std::string_view path, std::string_view extension) {
    const std::size_t nameStart = path.size() - fileNamePart(path).size();
    const auto dot = path.rfind('.');
    const std::size_t cut = dot != std::string_view::npos && dot >= nameStart ? dot : path.size();
    return std::string(path.substr(0, cut)) + std::string(extension);
}

// Reads only the first byte, so any readable file loads, even one whose order comes out as None,
// which showOrder shows with no radio checked. On a read error rom stays unloaded and only the
// message appears.
bool detectByteOrder(RomState& rom, ConverterView& view) {
    const FirstByte first = readFirstByte(rom.romPath);
    if (first.error != 0) {
        view.showMessage("Impossibile leggere la ROM " + quoted(rom.romPath) + ": " + errorText(first.error) +
                         ". La ROM non è stata caricata.");
        return false;
    }
    const ByteOrder order = orderFromFirstByte(first.value);
    view.showOrder(order);
    rom.currentOrder = order;
    rom.romLoaded = true;
    return true;
}

// Must be used instead of the constructor alone: begin calls shared_from_this, which needs the
// object already owned by a shared_ptr.
std::shared_ptr<SwapCommand> SwapCommand::start(RomState& rom, ConverterView& view, StepRunner& runner,
                                                std::function<void()> finished) {
    auto command = std::make_shared<SwapCommand>(rom, view, runner, std::move(finished));
    command->begin();
    return command;
}

SwapCommand::SwapCommand(RomState& rom, ConverterView& view, StepRunner& runner, std::function<void()> finished)
    : rom_(rom), view_(view), runner_(runner), finished_(std::move(finished)) {}

void SwapCommand::begin() {
    // The window is disabled while work runs and while a question is up, so the
    // target cannot change under the command: take it before anything else.
    target_ = view_.selectedTarget();
    // With no target the command ends before path_ is set, so finish leaves the progress bar
    // alone.
    if (target_ == ByteOrder::None) {
        view_.showMessage(pickTargetMessage);
        finish();
        return;
    }
    path_ = rom_.romPath;
    setBusy(true);
    view_.setProgressRange(0, 1000);
    view_.setProgress(0);
    // self keeps the command alive through the step and its continuation; read_ and image_ are
    // filled by the step and first looked at in afterRead.
    auto self = shared_from_this();
    runner_.run(
        [self](const StepRunner::Report& report) {
            self->read_ = readImageFile(self->path_, self->image_, stageProgress(report, readStage, self->image_));
        },
        [self] { self->afterRead(); });
}

void SwapCommand::afterRead() {
    // Busy is cleared so the message or the backup question can be answered, and set again after
    // it whether or not a backup is made.
    setBusy(false);
    if (read_.failure != ImageRead::Failure::None) {
        view_.showMessage(readFailureText(read_, path_));
        finish();
        return;
    }
    // Checked after the read failure, so a failed read is reported even when a stop was asked for.
    if (!goOn()) return;
    // The file may have been replaced since it was loaded; converting it from the
    // order shown would give an image in no order at all.
    const ByteOrder now =
        orderFromFirstByte(image_.size() ? std::optional<std::uint8_t>(image_.data()[0]) : std::nullopt);
    if (now != rom_.currentOrder) {
        view_.showMessage("La ROM " + quoted(path_) + " è cambiata dopo il caricamento: ora risulta " +
                          orderDescription(now) + ". Chiudila e caricala di nuovo." + unchanged);
        finish();
        return;
    }

    // The backup holds the image as read, before any conversion.
    const bool backup = view_.askYesNo(backupQuestion);
    setBusy(true);
    if (!backup) {
        afterBackup();
        return;
    }
    backupName_ = path_ + ".bak";
    FileIdentity old;
    // Noted before the write, so that a failure message can mention the earlier backup.
    oldBackupExisted_ = identifyPath(backupName_, old) == 0 && old.regular;
    auto self = shared_from_this();
    runner_.run(
        [self](const StepRunner::Report& report) {
            // The backup belongs to whoever owns the image, as the image does.
            self->error_ = writeFileAtomically(self->backupName_, self->image_.data(), self->image_.size(),
                                               self->read_.identity, stageProgress(report, backupStage, self->image_));
        },
        [self] { self->afterBackup(); });
}

void SwapCommand::afterBackup() {
    if (error_ != 0) {
        setBusy(false);
        view_.showMessage("Impossibile scrivere il file di backup " + quoted(backupName_) + ": " + errorText(error_) +
                          ". Lo swap è stato annullato." + unchanged +
                          (oldBackupExisted_ ? " Il backup che c'era già è rimasto com'era." : ""));
        finish();
        return;
    }
    if (!goOn()) return;
    // Same order as now: nothing to convert, though a requested backup has already been written.
    if (target_ == rom_.currentOrder) {
        finish();
        return;
    }
    from_ = rom_.currentOrder;
    auto self = shared_from_this();
    // Conversion and writing run as one step, the bar going from 500 to 600 while converting and
    // from 600 to 1000 while writing.
    runner_.run(
        [self](const StepRunner::Report& report) {
            convertInSteps(self->image_, self->from_, self->target_,
                           stageProgress(report, convertStage, self->image_));
            // The identity from the read goes with the write; the result's error, inPlace and
            // restoreError feed writeFailureText.
            const ReplaceResult result =
                writeConvertedImage(self->path_, self->image_, self->from_, self->target_, &self->read_.identity,
                                    stageProgress(report, writeStage, self->image_));
            self->error_ = result.error;
            self->inPlace_ = result.inPlace;
            self->restoreError_ = result.restoreError;
        },
        [self] { self->afterWrite(); });
}

void SwapCommand::afterWrite() {
    // The image is released before any message or question on both paths.
    image_.release();
    if (error_ != 0) {
        setBusy(false);
        view_.showMessage(writeFailureText(path_, error_, inPlace_, restoreError_, backupName_));
        finish();
        return;
    }
    // The window and rom_ show the new order before the rename question, so a stop or a failed
    // rename still leaves them matching the file.
    view_.setProgress(1000);
    view_.showOrder(target_);
    rom_.currentOrder = target_;
    setBusy(false);
    if (!goOn()) return;
    // renameRom shows its own failure message, so its result is not needed here.
    if (view_.askYesNo(finalQuestion)) renameRom(rom_, target_, view_);
    finish();
}

// False, having finished the command, when a stop was asked for.
bool SwapCommand::goOn() {
    if (!stopRequested_) return true;
    finish();
    return false;
}

void SwapCommand::setBusy(bool busy) {
    // Forwards only real changes, so a setBusy(false) in a continuation followed by the one in
    // finish calls the view once.
    if (busy == busy_) return;
    busy_ = busy;
    view_.setSwapBusy(busy);
}

void SwapCommand::finish() {
    // done_ makes a second call do nothing; the finished callback comes last because it may quit
    // the program.
    if (done_) return;
    done_ = true;
    image_.release();
    setBusy(false);
    if (!path_.empty()) view_.setProgress(0);
    if (finished_) finished_();
}

// The runner is local to this call while the command keeps a reference to it, so this depends on
// every step having run before start returns.
void swapRom(RomState& rom, ConverterView& view) {
    ImmediateRunner runner([&view](int position) { view.setProgress(position); });
    SwapCommand::start(rom, view, runner);
}

// Returns false with nothing changed when the order has no extension or the rename fails. A path
// that already has the new extension skips the file rename but still updates title and caption.
// Example: "game.n64" with ".z64" as the order's extension is renamed to "game.z64".
bool renameRom(RomState& rom, ByteOrder target, ConverterView& view) {
    const std::string_view extension = orderExtension(target);
    if (extension.empty()) return false;
    const std::string newPath = withExtension(rom.romPath, extension);
    const std::string newTitle = withExtension(rom.romTitle, extension);
    if (newPath != rom.romPath) {
        if (const int error = renameNoReplace(rom.romPath, newPath)) {
            view.showMessage("Impossibile rinominare la ROM " + quoted(rom.romPath) + " in " + quoted(newPath) +
                             ": " + errorText(error) + ". La ROM conserva il suo nome.");
            return false;
        }
    }
    rom.romPath = newPath;
    rom.romTitle = newTitle;
    view.setCaption(captionFor(rom.romTitle));
    return true;
}

}  // namespace orderflip
