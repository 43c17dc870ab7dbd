#include "convert_files.h"

#include "engine.h"
#include "error_text.h"
#include "files.h"
#include "safe_write.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ostream>

namespace orderflip::cli {

namespace {

FileReport done(const std::string& path, const std::string& what) {
    return {true, path + ": " + what};
}

FileReport failed(const std::string& path, const std::string& why) {
    return {false, path + ": " + why};
}

std::string hexBytes(const std::uint8_t* bytes, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, i == 0 ? "%02x" : " %02x", bytes[i]);
        text += byte;
    }
    return text;
}

std::string notAnImage(const ImageRead& read) {
    const std::string what = "not converted: not a ROM image";
    if (read.size > largestRom) return what + " (larger than 1 GiB)";
    if (read.firstCount == 0) return what + " (empty file)";
    if (read.firstCount < 4) return what + " (only " + std::to_string(read.firstCount) + " bytes)";
    return what + " (first bytes " + hexBytes(read.firstBytes, read.firstCount) + ")";
}

std::string readFailure(const ImageRead& read) {
    switch (read.failure) {
    case ImageRead::Failure::Open: return "not converted: cannot open it: " + englishErrorText(read.error);
    case ImageRead::Failure::TooLarge:
        return "not converted: too large to hold in memory (" + std::to_string(read.size) + " bytes)";
    case ImageRead::Failure::Read: return "not converted: cannot read it: " + englishErrorText(read.error);
    case ImageRead::Failure::NotImage: return notAnImage(read);
    case ImageRead::Failure::None: break;
    }
    return {};
}

// Whether `path` is a backup by its name, whatever the case of its extension.
bool isBackupName(const std::string& path) {
    constexpr std::string_view extension = ".bak";
    if (path.size() < extension.size()) return false;
    const std::string_view end = std::string_view(path).substr(path.size() - extension.size());
    return std::equal(end.begin(), end.end(), extension.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

// What the space of images converted earlier in the run, not freed yet, can cause.
bool lackOfSpace(int error) {
    return error == ENOSPC || error == quotaExceeded;
}

std::string writeFailure(const ReplaceResult& result, const std::string& backupName) {
    const std::string why = "cannot write it: " + englishErrorText(result.error);
    if (!result.inPlace) return "not converted: " + why + "; nothing was changed";
    const std::string inPlace = " (written in place, as the folder takes no new files)";
    if (result.restoreError == 0) return "not converted: " + why + inPlace + "; the old bytes were put back";
    return "DAMAGED: " + why + inPlace + ", and the old bytes could not be put back (" +
           englishErrorText(result.restoreError) + "): the image is partly converted; " +
           (backupName.empty() ? "no backup was made" : "the original is in " + backupName);
}

std::string conversion(ByteOrder from, ByteOrder to) {
    return "converted from " + std::string(orderName(from)) + " to " + std::string(orderName(to));
}

}  // namespace

std::optional<ByteOrder> orderFromName(std::string_view name) {
    if (name == "z64") return ByteOrder::BigEndian;
    if (name == "v64") return ByteOrder::DoctorV64;
    if (name == "n64") return ByteOrder::LittleEndian;
    return std::nullopt;
}

std::string_view orderName(ByteOrder order) {
    switch (order) {
    case ByteOrder::BigEndian: return "z64";
    case ByteOrder::DoctorV64: return "v64";
    case ByteOrder::LittleEndian: return "n64";
    case ByteOrder::None: break;
    }
    return "unknown";
}

FileReport FileConverter::convert(const std::string& path) {
    // A wildcard over a folder converted with --backup a time before meets the
    // backups too; they are images, but converting them would defeat them.
    if (options_.backup && isBackupName(path)) return done(path, "skipped: a backup (.bak), left alone");

    const bool copy = options_.output.has_value();
    // Refused before the image is read; the final no-replace rename is what holds.
    FileIdentity existing;
    if (copy && identifyPath(*options_.output, existing) == 0) {
        return failed(path, "not converted: " + *options_.output +
                                (existing.regular ? " already exists" : " exists and is not a regular file"));
    }

    const ImageRead read = readImageFile(path, image_, {}, copy ? ImageAccess::ReadOnly : ImageAccess::Update,
                                         ImageCheck::RomOnly);
    if (read.failure != ImageRead::Failure::None) return failed(path, readFailure(read));
    const ByteOrder from = orderFromFirstWord(read.firstBytes);
    return copy ? writeCopy(path, from, read) : convertInPlace(path, from, read);
}

FileReport FileConverter::convertInPlace(const std::string& path, ByteOrder from, const ImageRead& read) {
    const ByteOrder to = options_.target;
    if (from == to) return done(path, "already " + std::string(orderName(to)) + ", left alone");

    // The images before this one may still hold their old blocks: a write that
    // finds no room waits until the closer has let them go, and is tried again.
    std::string backupName;
    if (options_.backup) {
        backupName = path + ".bak";
        const auto writeBackup = [&] {
            return writeFileAtomically(backupName, image_.data(), image_.size(), read.identity);
        };
        int error = writeBackup();
        if (lackOfSpace(error)) {
            closer_.waitUntilIdle();
            error = writeBackup();
        }
        if (error != 0)
            return failed(path, "not converted: cannot write the backup " + backupName + ": " + englishErrorText(error));
    }
    convertImage(image_.data(), image_.size(), from, to);
    // Held across the replacement, so that the old image's blocks are freed by
    // the closer and not by the rename. Without it the rename frees them.
    FileHandle old = holdWhileReplaced(path);
    ReplaceResult result = writeConvertedImage(path, image_, from, to, &read.identity);
    if (lackOfSpace(result.error) && !result.inPlace) {
        closer_.waitUntilIdle();
        result = writeConvertedImage(path, image_, from, to, &read.identity);
    }
    closer_.close(std::move(old));
    if (result.error != 0) return failed(path, writeFailure(result, backupName));

    std::string line = conversion(from, to);
    if (!backupName.empty()) line += ", backup in " + backupName;
    if (options_.rename) {
        const std::string newPath = withExtension(path, orderExtension(to));
        if (newPath != path) {
            // Renaming the link would leave the file it names, now converted,
            // under its old extension.
            if (isSymbolicLink(path))
                return failed(path, line + ", but not renamed: it is a symbolic link; rename the file it points to");
            if (const int error = renameNoReplace(path, newPath))
                return failed(path, line + ", but not renamed to " + newPath + ": " + englishErrorText(error));
            line += ", renamed to " + newPath;
        }
    }
    return done(path, line);
}

FileReport FileConverter::writeCopy(const std::string& path, ByteOrder from, const ImageRead& read) {
    const ByteOrder to = options_.target;
    const std::string& output = *options_.output;
    convertImage(image_.data(), image_.size(), from, to);
    // The image's permissions without its set-id bits, as cp gives them.
    const int error = writeNewFile(output, image_.data(), image_.size(), read.identity.mode & 0777);
    if (error == EEXIST) return failed(path, "not converted: " + output + " already exists");
    if (error != 0) return failed(path, "not converted: cannot write " + output + ": " + englishErrorText(error));
    if (from == to) return done(path, "already " + std::string(orderName(to)) + ", copied to " + output);
    return done(path, conversion(from, to) + " into " + output);
}

int convertFiles(const std::vector<std::string>& files, const ConvertOptions& options, std::ostream& out,
                 std::ostream& err) {
    FileConverter converter(options);
    bool allDone = true;
    for (const std::string& file : files) {
        const FileReport report = converter.convert(file);
        allDone = allDone && report.done;
        // Flushed at once, so that the two streams keep the files' order.
        (report.done ? out : err) << report.line << std::endl;
    }
    return allDone ? 0 : 1;
}

}  // namespace orderflip::cli
