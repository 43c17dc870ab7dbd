#include "console.h"

#include <istream>
#include <ostream>

namespace romdig {

Console::Console(std::istream& in, std::ostream& out, std::ostream* err)
    : in_(in), out_(out), err_(err ? *err : out) {}

Console::~Console() = default;

void Console::setQuiet(bool quiet) {
    if (!quiet) {
        silent_.reset();
        return;
    }
    // A stream without a buffer drops whatever is written to it.
    nowhere_ = std::make_unique<std::ostream>(nullptr);
    silent_ = std::make_unique<Console>(in_, *nowhere_);
}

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
