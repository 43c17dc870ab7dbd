#include "console.h"

#include <istream>
#include <ostream>

namespace romdig {

Console& Console::operator<<(std::string_view text) {
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    return *this;
}

Console& Console::operator<<(std::int64_t number) {
    out_ << number;
    return *this;
}

// Every read flushes first, so a question is on screen before we wait for it.
std::optional<char> Console::readChar() {
    out_.flush();
    char c = 0;
    if (in_ >> c) return c;
    return std::nullopt;
}

int Console::readInt() {
    out_.flush();
    int value = 0;
    if (!(in_ >> value)) return 0;
    return value;
}

std::string Console::readWord() {
    out_.flush();
    std::string word;
    in_ >> word;
    return word;
}

}  // namespace romdig
