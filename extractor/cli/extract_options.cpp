#include "extract_options.h"

#include <CLI/CLI.hpp>

namespace romdig::cli {

void addExtractOptions(CLI::App& app, ExtractOptions& options) {
    app.add_option("IMAGE", options.image, "The ROM image; asked for when missing (not with --batch)");
    app.add_option("-o,--output", options.outputFolder,
                   "Write the resources and the table file into DIR, creating it")
        ->option_text("DIR");
    app.add_flag("-b,--batch", options.batch,
                 "Unattended: no pause, no questions, standard input never read; a summary at the end");
    app.add_option("--order", options.order, "The image's byte order (default: detected)")
        ->check(CLI::IsMember({"auto", "z64", "v64", "n64"}))
        ->option_text("auto|z64|v64|n64");
    app.add_option("--names", options.names,
                   "When names and rows differ in number: ask (batch: address), use the names, or name by address")
        ->check(CLI::IsMember({"auto", "use", "address"}))
        ->option_text("auto|use|address");
    app.add_option("--existing", options.existing,
                   "An existing file of another size: ask (default), skip (batch default) or overwrite")
        ->check(CLI::IsMember({"ask", "skip", "overwrite"}))
        ->option_text("ask|skip|overwrite");
    app.add_flag("-q,--quiet", options.quiet, "No progress bars and no line per file");
}

RunOptions toRunOptions(const ExtractOptions& options, CellStyle consoleCells, bool outIsTerminal,
                        std::function<void()> pause) {
    RunOptions run;
    run.imageName = options.image;
    run.summary = options.batch;
    const bool barsShown = !options.quiet && (!options.batch || outIsTerminal);
    run.cellStyle = barsShown ? consoleCells : CellStyle::hidden;
    if (!options.batch) run.pause = std::move(pause);

    PresetAnswers& answers = run.answers;
    if (options.order == "z64") answers.byteOrder = ByteOrder::bigEndian;
    if (options.order == "v64") answers.byteOrder = ByteOrder::pairSwapped;
    if (options.order == "n64") answers.byteOrder = ByteOrder::wordSwapped;
    if (options.names == "use") answers.sizeMismatch = Reconciliation::useNames;
    if (options.names == "address" || (options.names == "auto" && options.batch))
        answers.sizeMismatch = Reconciliation::useAddresses;
    if (options.existing == "skip" || (options.existing.empty() && options.batch))
        answers.existing = ExistingPolicy::skip;
    if (options.existing == "overwrite") answers.existing = ExistingPolicy::overwrite;
    answers.refuseUnknownOrder = options.batch;
    answers.continueScans = options.batch;
    return run;
}

}  // namespace romdig::cli
