/*
 * Parses romdig's arguments with CLI11 and sends them either to one subcommand or to an extraction
 * run. runCommandLine registers the extraction options and the subcommands on one app, parses, and
 * turns help, version and parse errors into exit statuses. A parsed subcommand is checked for
 * stray extraction options before it runs. Otherwise extract turns the options into RunOptions and
 * hands a Console to runRomdig.
 */
#include "command_line.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <istream>
#include <optional>
#include <ostream>
#include <sstream>

#include "console.h"
#include "driver.h"
#include "extract_options.h"
#include "platform/path_files.h"
#include "subcommands.h"

namespace romdig::cli {

namespace {

int extract(const ExtractOptions& options, Edge& edge) {
    // Checked first, before any folder is created, because a batch run never asks for the image.
    if (options.batch && !options.image) {
        edge.err << "romdig: --batch needs an IMAGE; standard input is not read in batch mode\n";
        return exitNothingDone;
    }
    RunOptions run = toRunOptions(options, edge.cellStyle, edge.outIsTerminal, edge.pause);
    if (options.outputFolder) {
        std::error_code error;
        // The error_code overload does not throw, and a folder that already exists is no error.
        std::filesystem::create_directories(toPath(*options.outputFolder), error);
        if (error) {
            edge.err << "romdig: cannot create the folder " << *options.outputFolder << ": " << error.message()
                     << "\n";
            return exitNothingDone;
        }
    }
    // A batch run reads nothing, so it is given nothing to read.
    std::istringstream nothing;
    // The error stream is handed to the console only in batch mode.
    Console console(options.batch ? nothing : edge.in, edge.out, options.batch ? &edge.err : nullptr);
    console.setQuiet(options.quiet);
    return runRomdig(run, console);
}

// An option of the extraction given before a subcommand reaches nothing: the text
// that says where it belongs, or nothing when there is none.
std::optional<std::string> misplacedOption(CLI::App& app, CLI::App& command) {
    for (const CLI::Option* option : app.get_options()) {
        // Only options that were actually given count, and help and version are skipped. Only the
        // first such option is reported.
        if (option->count() == 0 || option == app.get_help_ptr() || option == app.get_version_ptr()) continue;
        const std::string name = option->get_name();
        const std::string commandName = command.get_name();
        // When the subcommand has an option of the same name, the text says to move it after the
        // command; otherwise the option exists only for extraction.
        if (command.get_option_no_throw(name))
            return name + " before '" + commandName + "' is not passed to it; put it after the command: romdig " +
                   commandName + " ... " + name;
        return name + " belongs to an extraction (romdig [OPTIONS] IMAGE); '" + commandName + "' does not take it";
    }
    return std::nullopt;
}

}  // namespace

int runCommandLine(const std::vector<std::string>& arguments, Edge& edge) {
    CLI::App app("Takes a Nintendo 64 ROM image apart into its resource files.\n"
                 "Also: romdig decompress|compress|info|fixcrc IMAGE, romdig pack IMAGE FOLDER\n"
                 "(see romdig COMMAND --help).",
                 "romdig");
    // ROMTOOLS_VERSION is joined by string-literal concatenation, so it must expand to a string
    // literal.
    app.set_version_flag("-V,--version", "romdig " ROMTOOLS_VERSION);
    app.footer(
        "Without --batch the run pauses for a key and asks on standard input.\n"
        "Batch answers: scans go on, --order is needed for an unknown byte order,\n"
        "--names address, --existing skip.\n"
        "Exit status: 0 done or stopped at a question, 1 some file not written in full,\n"
        "2 nothing done (bad usage or unusable image), 255 a block file not created.");
    ExtractOptions extractOptions;
    addExtractOptions(app, extractOptions);
    const auto runSubcommand =
        addSubcommands(app, edge.outIsTerminal ? std::optional(edge.cellStyle) : std::nullopt);
    // At most one subcommand is accepted, so the returned runner sees a single got_subcommand
    // match.
    app.require_subcommand(0, 1);

    // CLI11 takes the arguments last to first.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        edge.out << app.help();
        return exitDone;
    } catch (const CLI::CallForVersion&) {
        edge.out << app.version() << "\n";
        return exitDone;
    } catch (const CLI::ParseError& e) {
        edge.err << "romdig: " << e.what() << "\nTry 'romdig --help'.\n";
        return exitNothingDone;
    }
    // A subcommand takes precedence, and extraction options given with it are refused rather than
    // silently dropped.
    if (!app.get_subcommands().empty()) {
        if (const auto misplaced = misplacedOption(app, *app.get_subcommands().front())) {
            edge.err << "romdig: " << *misplaced << "\nTry 'romdig " << app.get_subcommands().front()->get_name()
                     << " --help'.\n";
            return exitNothingDone;
        }
        return runSubcommand(edge.out, edge.err);
    }
    return extract(extractOptions, edge);
}

}  // namespace romdig::cli
