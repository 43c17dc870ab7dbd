#include "error_text.h"

#include "files.h"

#include <cctype>
#include <cstring>

namespace orderflip::cli {

std::string englishErrorText(int code) {
    switch (code) {
    case notRegularFile: return "not a regular file";
    case fileChanged: return "the file changed while it was read";
    case fileReplaced: return "the file was changed by another program meanwhile";
    default: break;
    }
    // The command line never sets a locale, so these are the C library's English texts.
    std::string text = std::strerror(code);
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace orderflip::cli
