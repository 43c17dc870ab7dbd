/*
 * Decides from the raw arguments whether to open the window; otherwise it parses the conversion
 * options with CLI11, checks how they combine and passes the files to convertFiles. Usage errors
 * write a message and a hint to err and give exitUsage, while help and version write to out and
 * give exitDone.
 */
#include "command_line.h"

#include "convert_files.h"

#include <CLI/CLI.hpp>

#include <ostream>

namespace orderflip::cli {

namespace {

// The width of the option names in --help; the descriptions beside them keep to
// the rest of 80 columns.
constexpr std::size_t optionColumn = 22;

}  // namespace

// For example, no arguments open an empty window, {"a.z64"} opens the window on a.z64, and {"--",
// "-a.z64"} opens it on a name that starts with a dash.
Launch chooseLaunch(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return {true, std::nullopt};
    if (arguments.size() == 1 && !arguments[0].starts_with('-')) return {true, arguments[0]};
    if (arguments.size() == 2 && arguments[0] == "--") return {true, arguments[1]};
    // Anything else, such as {"--to", "z64", "a.z64"} or a single "-V", goes to
    // runOrderflipCommandLine.
    return {false, std::nullopt};
}

int runOrderflipCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    CLI::App app("Converts Nintendo 64 ROM images between their three byte orders.\n"
                 "Without --to, 'orderflip [FILE]' opens the window instead.",
                 "orderflip");
    // ROMTOOLS_VERSION must expand to a string literal, since it is joined to "orderflip " at
    // compile time.
    app.set_version_flag("-V,--version", "orderflip " ROMTOOLS_VERSION);
    std::string target;
    ConvertOptions options;
    std::string output;
    std::vector<std::string> files;
    // Descriptions are broken by hand so that every line fits 80 columns beside
    // the option column, and say in words which options go together.
    app.get_formatter()->column_width(optionColumn);
    // IsMember admits only these three names, which is why the dereference of orderFromName
    // further down always finds a value.
    CLI::Option* toOption = app.add_option("--to", target,
                                           "Convert every FILE to big endian (z64), Doctor V64\n"
                                           "(v64) or little endian (n64), without a window")
                                ->check(CLI::IsMember({"z64", "v64", "n64"}))
                                ->option_text("z64|v64|n64");
    CLI::Option* backupOption = app.add_flag("--backup", options.backup,
                                             "Copy each FILE to FILE.bak before touching it; a\n"
                                             "FILE named *.bak is skipped. With --to, not with -o");
    CLI::Option* renameOption = app.add_flag("--rename", options.rename,
                                             "Rename each converted FILE to the extension of its\n"
                                             "order (.rom, .v64, .bin); a symbolic link is not\n"
                                             "renamed. With --to, not with -o");
    CLI::Option* outputOption = app.add_option("-o", output,
                                               "With one FILE: write the converted image to OUT, a\n"
                                               "new file; FILE stays as it is. With --to")
                                    ->option_text("OUT");
    app.add_option("FILE", files,
                   "The ROM images: files up to 1 GiB whose first bytes\n"
                   "are 80 37 12 40 in one of the three orders")
        ->type_name("");
    app.footer("One line per file: what was done (standard output) or why not (standard error).\n"
               "A file already in the wanted order is left alone and counts as done.\n"
               "Exit status: 0 every file done, 1 some file not done, 2 bad usage.");

    // CLI11 takes the arguments last to first.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    // Every usage error returns exitUsage through this, with the same hint line.
    auto usage = [&err](const std::string& what) {
        err << "orderflip: " << what << "\nTry 'orderflip --help'.\n";
        return exitUsage;
    };
    try {
        // The parse stops at the first error; help and version come out of it as exceptions, not
        // as return values.
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return exitDone;
    } catch (const CLI::CallForVersion&) {
        out << app.version() << "\n";
        return exitDone;
    } catch (const CLI::ParseError& e) {
        return usage(e.what());
    }
    // The combination checks run only after a successful parse, and the first one that fails is
    // the only one reported.
    if (!*toOption) return usage("--to is needed to convert; 'orderflip FILE' alone opens the window");
    if (*outputOption && (*backupOption || *renameOption)) return usage("-o cannot go with --backup or --rename");
    if (files.empty()) return usage("no FILE to convert");
    if (*outputOption && files.size() != 1) return usage("-o takes exactly one FILE");
    options.target = *orderFromName(target);
    // options.output stays empty without -o; FileConverter::convert uses exactly that to choose
    // between writing a copy and converting in place.
    if (*outputOption) options.output = output;
    return convertFiles(files, options, out, err);
}

}  // namespace orderflip::cli
