// The only door to the user: formatted answers in, messages out.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace romdig {

class Console {
public:
    Console(std::istream& in, std::ostream& out) : in_(in), out_(out) {}

    std::ostream& out() { return out_; }
    Console& operator<<(std::string_view text);
    Console& operator<<(std::int64_t number);

    // The next non-blank character; nothing at the end of input. The rest of the
    // line stays for the next question.
    std::optional<char> readChar();
    // A decimal integer; 0 when the input is not a number.
    int readInt();
    // One whitespace-delimited word; empty at the end of input.
    std::string readWord();

private:
    std::istream& in_;
    std::ostream& out_;
};

}  // namespace romdig
