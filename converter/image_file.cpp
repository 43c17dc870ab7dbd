/*
 * Reads a whole image into memory and writes it back converted. readImageFile opens the file and
 * records its identity from the open descriptor. It can screen the first word, then fills an
 * ImageBuffer. convertInSteps converts that buffer chunk by chunk so progress can be shown.
 * writeConvertedImage hands the result to replaceContents along with undoConversion, which turns a
 * partly written prefix back.
 */
#include "image_file.h"

#include <algorithm>

namespace orderflip {

namespace {

// 8 << 20 is 8,388,608 bytes, which divides by 4, so no chunk boundary splits a group.
constexpr std::size_t convertChunk = std::size_t{8} << 20;  // a multiple of every group size

}  // namespace

ImageRead readImageFile(const std::string& path, ImageBuffer& image, const ByteProgress& progress,
                        ImageAccess access, ImageCheck check) {
    ImageRead result;
    FileHandle file;
    result.error = access == ImageAccess::Update ? openForUpdate(path, file, result.size)
                                                 : openForReading(path, file, result.size);
    if (result.error) {
        result.failure = ImageRead::Failure::Open;
        return result;
    }
    // Because it comes from the descriptor, the identity describes the file actually read, even if
    // the path is changed afterwards.
    if ((result.error = identify(file.get(), result.identity))) {
        result.failure = ImageRead::Failure::Open;
        return result;
    }
    if (check == ImageCheck::RomOnly) {
        // The first word decides before memory is taken for the rest.
        if (result.size > largestRom) {
            result.failure = ImageRead::Failure::NotImage;
            return result;
        }
        if ((result.error = readStart(file.get(), result.firstBytes, 4, result.firstCount))) {
            result.failure = ImageRead::Failure::Read;
            return result;
        }
        // A file of three bytes leaves firstCount at 3 and counts as no image; firstBytes keeps
        // what was found for the message.
        if (result.firstCount < 4 || orderFromFirstWord(result.firstBytes) == ByteOrder::None) {
            result.failure = ImageRead::Failure::NotImage;
            return result;
        }
    }
    if (!image.fit(result.size)) {
        result.failure = ImageRead::Failure::TooLarge;
        return result;
    }
    if ((result.error = readWhole(file.get(), image.data(), image.size(), progress))) {
        result.failure = ImageRead::Failure::Read;
        // The memory is dropped so that no partly read image is left for conversion.
        image.release();
    }
    return result;
}

void convertInSteps(ImageBuffer& image, ByteOrder from, ByteOrder to, const ByteProgress& progress) {
    // A 20 MiB image goes as 8, 8 and 4 MiB and reports 8, 16 and 20 MiB; an empty image reports
    // nothing.
    for (std::size_t done = 0; done < image.size();) {
        const std::size_t length = std::min(convertChunk, image.size() - done);
        convertImage(image.data() + done, length, from, to);
        done += length;
        if (progress) progress(done);
    }
}

RestoreOld undoConversion(std::size_t size, ByteOrder from, ByteOrder to) {
    // Every conversion is undone by the one the other way. It works on whole
    // groups of 4, so a cut in the middle of one is converted back up to its end.
    return [size, from, to](std::uint8_t* data, std::size_t length) {
        // The cut is rounded up to a multiple of 4 but never past the image. With size 12 and
        // length 5 this gives 8; with size 10 and length 9 it gives 10.
        const std::size_t whole = std::min(size, (length + 3) / 4 * 4);
        convertImage(data, whole, to, from);
    };
}

ReplaceResult writeConvertedImage(const std::string& path, ImageBuffer& image, ByteOrder from, ByteOrder to,
                                  const FileIdentity* expected, const ByteProgress& progress) {
    return replaceContents(path, image.data(), image.size(), undoConversion(image.size(), from, to), expected,
                           progress);
}

}  // namespace orderflip
