// The romgen command line: options, and a run that writes the image.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "sample_rom.h"

namespace romgen {

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct CliOptions {
    std::string output;
    std::optional<std::uint64_t> seed;
    std::optional<std::size_t> count;
    std::optional<std::uint32_t> sizeMb;
    bool compress = true;
    std::string manifest;  // empty: the default set
    Layout layout;
    bool printLayout = false;
    bool help = false;
};

extern const char* const usageText;

// The arguments after the program name. Throws UsageError.
CliOptions parseCommandLine(const std::vector<std::string>& args);

// The whole program: 0 done, 1 the image could not be built or written, 2 bad options.
int runRomgen(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace romgen
