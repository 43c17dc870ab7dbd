// A file that cannot be opened for writing: read-only for a normal user,
// immutable for root, read-only attribute on Windows. Tests skip where none of
// these can be had.
#pragma once

#include <string>

namespace orderflip::testing {

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(std::string path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // False when the file still opens for writing.
    bool readOnly() const { return readOnly_; }
    // How an open for writing is refused, in the command line's words.
    std::string refusal() const { return immutable_ ? "operation not permitted" : "permission denied"; }

private:
    std::string path_;
    bool immutable_ = false;
    bool readOnly_ = false;
};

}  // namespace orderflip::testing
