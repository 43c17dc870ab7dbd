/*
 * Declares the extraction's CLI11 options into an ExtractOptions and translates them into the
 * RunOptions and preset answers of a run. In batch mode, these answers stand in for questions an
 * interactive run would ask.
 */
#include "extract_options.h"

#include <CLI/CLI.hpp>

namespace romdig::cli {

void addExtractOptions(CLI::App& app, ExtractOptions& options) {
    app.add_option("IMAGE", options.image, "The ROM image (asked for when missing)");
    app.add_option("-o,--output", options.outputFolder,
                   "Resources and table file into DIR")
        ->option_text("DIR");
    app.add_flag("-b,--batch", options.batch,
                 "Unattended: no pause, no questions");
    app.add_option("--order", options.order, "The image's byte order")
        ->check(CLI::IsMember({"auto", "z64", "v64", "n64"}))
        ->option_text("auto|z64|v64|n64");
    app.add_option("--names", options.names,
                   "Names and rows differ in number")
        ->check(CLI::IsMember({"auto", "use", "address"}))
        ->option_text("auto|use|address");
    app.add_option("--existing", options.existing,
                   "An existing file of another size")
        ->check(CLI::IsMember({"ask", "skip", "overwrite"}))
        ->option_text("ask|skip|overwrite");
    app.add_flag("-q,--quiet", options.quiet, "Only questions, problems and the summary");
}

RunOptions toRunOptions(const ExtractOptions& options, CellStyle consoleCells, bool outIsTerminal,
                        std::function<void()> pause) {
    RunOptions run;
    run.imageName = options.image;
    run.summary = options.batch;
    run.renameCollisions = options.batch;
    if (options.outputFolder) {
        run.outputFolder = *options.outputFolder;
        run.tableInOutputFolder = true;
    }
    // Bars show unless --quiet is given, and in batch mode only on a terminal. For example,
    // --batch with output piped gives hidden, while an interactive run keeps the console's cells
    // even when piped.
    const bool barsShown = !options.quiet && (!options.batch || outIsTerminal);
    run.cellStyle = barsShown ? consoleCells : CellStyle::hidden;
    if (!options.batch) run.pause = std::move(pause);

    PresetAnswers& answers = run.answers;
    // auto leaves byteOrder unset, so the order is detected rather than taken.
    if (options.order == "z64") answers.byteOrder = ByteOrder::bigEndian;
    if (options.order == "v64") answers.byteOrder = ByteOrder::pairSwapped;
    if (options.order == "n64") answers.byteOrder = ByteOrder::wordSwapped;
    if (options.names == "use") answers.sizeMismatch = Reconciliation::useNames;
    // Without --names, batch mode picks addresses, while an interactive run leaves it unset and
    // asks.
    if (options.names == "address" || (options.names == "auto" && options.batch))
        answers.sizeMismatch = Reconciliation::useAddresses;
    // An empty --existing means skip in batch mode; an explicit ask stays ask even there.
    if (options.existing == "skip" || (options.existing.empty() && options.batch))
        answers.existing = ExistingPolicy::skip;
    if (options.existing == "overwrite") answers.existing = ExistingPolicy::overwrite;
    answers.refuseUnknownOrder = options.batch;
    answers.continueScans = options.batch;
    return run;
}

}  // namespace romdig::cli
