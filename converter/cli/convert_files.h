// Converting image files without a window, with the window's safety: in place,
// or into a new file, one line per file saying what was done or why not.
#pragma once

#include "background_closer.h"
#include "byte_order.h"
#include "image_buffer.h"
#include "image_file.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orderflip::cli {

// The orders' names on the command line: z64 big endian, v64 Doctor V64, n64
// little endian.
std::optional<ByteOrder> orderFromName(std::string_view name);
std::string_view orderName(ByteOrder order);

struct ConvertOptions {
    ByteOrder target = ByteOrder::BigEndian;
    bool backup = false;                // FILE.bak, written before FILE is touched
    bool rename = false;                // FILE then takes the extension of its new order
    std::optional<std::string> output;  // the converted image goes here; FILE stays as it is
};

struct FileReport {
    bool done = false;
    std::string line;  // starts with the file's name; no newline
};

// Converts one file after another in the same memory.
class FileConverter {
public:
    explicit FileConverter(ConvertOptions options) : options_(std::move(options)) {}
    FileReport convert(const std::string& path);

private:
    FileReport convertInPlace(const std::string& path, ByteOrder from, const ImageRead& read);
    FileReport writeCopy(const std::string& path, ByteOrder from, const ImageRead& read);

    ConvertOptions options_;
    ImageBuffer image_;
    BackgroundCloser closer_;
};

// Converts every file in turn, writing its line to `out` when it was done and to
// `err` when not. 0 when every file was done, 1 otherwise.
int convertFiles(const std::vector<std::string>& files, const ConvertOptions& options, std::ostream& out,
                 std::ostream& err);

}  // namespace orderflip::cli
