#include "engine.h"

#include "files.h"
#include "image_buffer.h"

#include <cstdint>

namespace orderflip {

namespace {

constexpr const char* unchanged = " La ROM non è stata modificata.";

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Opens the image and reads all of it; on failure the user is told why.
bool readImage(const std::string& path, FileHandle& file, ImageBuffer& image, ConverterView& view) {
    std::uint64_t size = 0;
    if (const int error = openForUpdate(path, file, size)) {
        view.showMessage("Impossibile aprire la ROM " + quoted(path) + ": " + errorText(error) + "." + unchanged);
        return false;
    }
    if (!image.allocate(size)) {
        view.showMessage("La ROM " + quoted(path) + " è troppo grande per essere caricata in memoria (" +
                         std::to_string(size) + " byte)." + unchanged);
        return false;
    }
    if (const int error = readWhole(file.get(), image.data(), image.size())) {
        view.showMessage("Impossibile leggere la ROM " + quoted(path) + ": " + errorText(error) + "." + unchanged);
        return false;
    }
    return true;
}

// Writes the image beside the original as "<path>.bak"; empty when that failed.
std::string writeBackup(const std::string& path, const ImageBuffer& image, ConverterView& view) {
    std::string backupName = path + ".bak";
    if (const int error = writeWholeFile(backupName, image.data(), image.size())) {
        view.showMessage("Impossibile scrivere il file di backup " + quoted(backupName) + ": " + errorText(error) +
                         ". Lo swap è stato annullato." + unchanged);
        return {};
    }
    return backupName;
}

// Writes the converted bytes over the image and closes it; on failure the user is
// told that the image may be damaged, and where the backup is, if one was made.
bool writeBack(const std::string& path, FileHandle& file, ImageBuffer& image, const std::string& backupName,
               ConverterView& view) {
    int error = writeExactly(file.get(), image.data(), image.size(), 0);
    image.release();
    const int closeError = file.close();
    if (error == 0) error = closeError;
    if (error == 0) return true;
    const std::string where = backupName.empty()
                                  ? " Non è stato fatto alcun backup."
                                  : " Il backup della ROM originale è in " + quoted(backupName) + ".";
    view.showMessage("Scrittura della ROM " + quoted(path) + " non riuscita: " + errorText(error) +
                     ". La ROM potrebbe essere danneggiata." + where);
    return false;
}

void stepProgress(ConverterView& view) {
    for (int position = 0; position <= 1000; ++position) view.setProgress(position);
}

}  // namespace

std::string captionFor(std::string_view title) {
    return "Orderflip - " + std::string(title);
}

std::string_view fileNamePart(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string withExtension(std::string_view path, std::string_view extension) {
    const std::size_t nameStart = path.size() - fileNamePart(path).size();
    const auto dot = path.rfind('.');
    const std::size_t cut = dot != std::string_view::npos && dot >= nameStart ? dot : path.size();
    return std::string(path.substr(0, cut)) + std::string(extension);
}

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

void swapRom(RomState& rom, ConverterView& view) {
    // The main window is disabled while the backup question is up, so the target
    // cannot change under it: check it before asking anything.
    const ByteOrder target = view.selectedTarget();
    if (target == ByteOrder::None) {
        view.showMessage(pickTargetMessage);
        return;
    }

    FileHandle file;
    ImageBuffer image;
    if (!readImage(rom.romPath, file, image, view)) return;

    // The backup holds the image as read, before any conversion.
    std::string backupName;
    if (view.askYesNo(backupQuestion)) {
        backupName = writeBackup(rom.romPath, image, view);
        if (backupName.empty()) return;
    }

    view.setSwapBusy(true);
    view.setProgressRange(0, 1000);
    if (target == rom.currentOrder) {
        view.setSwapBusy(false);
        return;
    }

    convertImage(image.data(), image.size(), rom.currentOrder, target);
    if (!writeBack(rom.romPath, file, image, backupName, view)) {
        view.setSwapBusy(false);
        return;
    }

    // The bar runs after the data is written: a sign of completion, not of progress.
    stepProgress(view);
    view.showOrder(target);
    rom.currentOrder = target;
    view.setSwapBusy(false);
    if (view.askYesNo(finalQuestion)) renameRom(rom, target, view);
    view.setProgress(0);
}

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
