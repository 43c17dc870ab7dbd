// The only door to the user: formatted answers in, messages out.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace romdig {

class Console {
public:
    // `err` takes the messages of a run that ends before it could start; by default
    // they go to `out` like everything else.
    Console(std::istream& in, std::ostream& out, std::ostream* err = nullptr);
    ~Console();

    std::ostream& out() { return out_; }
    std::ostream& err() { return err_; }

    // Lines that only report progress (the banner, the phases, each file): this
    // console, or one that prints nothing when the run is quiet. Questions, warnings
    // and problems always go to the console itself.
    Console& detail() { return silent_ ? *silent_ : *this; }
    void setQuiet(bool quiet);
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
    std::ostream& err_;
    std::unique_ptr<std::ostream> nowhere_;
    std::unique_ptr<Console> silent_;
};

}  // namespace romdig
