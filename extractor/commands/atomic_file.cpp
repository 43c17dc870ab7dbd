/*
 * Writes an output file by staging the bytes in the target's folder and then placing them under
 * the final name. An existing file is refused without replace, and a non-regular path is always
 * refused. checkOutput decides refusal up front, writeFileAtomically checks, stages and places,
 * unwrittenOutputText turns the result into a message, and writeOutputFile chains them for one
 * buffer.
 */
#include "atomic_file.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "command_image.h"
#include "platform/output_folder.h"
#include "platform/path_files.h"

namespace romdig {

OutputCheck checkOutput(const std::string& path, bool replace) {
    switch (pathKindOf(path)) {
    case PathKind::absent:
        return OutputCheck::usable;
    case PathKind::other:
        return OutputCheck::notRegular;
    case PathKind::regular:
    // A link counts as a file that may be replaced, whatever it points to.
    case PathKind::link:
        break;
    }
    return replace ? OutputCheck::usable : OutputCheck::exists;
}

std::string outputRefusalText(const std::string& path, OutputCheck check) {
    if (check == OutputCheck::notRegular)
        return path + " is not a regular file (a folder, FIFO, device or socket); nothing written, even with -f.";
    return path + " exists; use -f to replace it.";
}

std::optional<std::string> unwrittenOutputText(const std::string& path, const AtomicWriteResult& result) {
    switch (result.status) {
    case AtomicWriteStatus::written:
        return std::nullopt;
    case AtomicWriteStatus::exists:
        return outputRefusalText(path, OutputCheck::exists);
    case AtomicWriteStatus::notRegular:
        return outputRefusalText(path, OutputCheck::notRegular);
    case AtomicWriteStatus::failed:
        break;
    }
    // Only failed reaches here, with the errno left by opening the folder, staging or placing.
    return "cannot write " + path + ": " + std::strerror(result.error) + "; nothing written.";
}

AtomicWriteResult writeFileAtomically(const std::string& path, std::span<const Bytes> pieces,
                                      const AtomicWriteOptions& options) {
    switch (checkOutput(path, options.replace)) {
    case OutputCheck::usable:
        break;
    case OutputCheck::exists:
        // Refusals report EEXIST before anything is staged, so nothing is created.
        return {AtomicWriteStatus::exists, EEXIST};
    case OutputCheck::notRegular:
        return {AtomicWriteStatus::notRegular, EEXIST};
    }
    const auto [folderPath, name] = splitPath(path);
    OutputFolder folder(folderPath);
    if (!folder.isOpen()) return {AtomicWriteStatus::failed, errno};
    StagedFile file = folder.stage(pieces, options.sync);
    if (file.status() != WriteStatus::written) return {AtomicWriteStatus::failed, file.error()};
    // The hook runs with the data staged but not yet visible under the final name.
    if (options.beforeRename) options.beforeRename();

    const PlaceStatus placed =
        options.replace ? folder.placeReplacing(file, name, std::nullopt, true) : folder.place(file, name);
    switch (placed) {
    case PlaceStatus::placed:
        return {AtomicWriteStatus::written, 0};
    case PlaceStatus::taken:
        // Only something that appeared meanwhile can be in the way now.
        return {options.replace ? AtomicWriteStatus::notRegular : AtomicWriteStatus::exists, EEXIST};
    case PlaceStatus::failed:
        break;
    }
    // A failed placement reports the staged file's error.
    return {AtomicWriteStatus::failed, file.error()};
}

bool writeOutputFile(const std::string& path, Bytes bytes, bool replace, std::ostream& err) {
    // A single piece holds the whole buffer, and the result is true only when the file was
    // written.
    const std::array<Bytes, 1> pieces{bytes};
    AtomicWriteOptions options;
    options.replace = replace;
    const auto why = unwrittenOutputText(path, writeFileAtomically(path, pieces, options));
    if (why) printError(err, *why);
    return !why;
}

}  // namespace romdig
