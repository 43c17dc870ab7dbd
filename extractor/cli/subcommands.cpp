/*
 * Registers the decompress, info, fixcrc, compress and pack subcommands on a CLI11 app, each
 * parsing into its own options object. Returns one runner that, after parsing, calls the run
 * function of whichever subcommand was given. The options objects are shared_ptrs copied into that
 * runner, so they live as long as it does. The app is captured by reference and must outlive the
 * runner too. Every command but info also gets the shared --cic option.
 */
#include "subcommands.h"

#include <CLI/CLI.hpp>
#include <memory>

#include "compress.h"
#include "decompress.h"
#include "fixcrc.h"
#include "info.h"
#include "pack.h"

namespace romdig::cli {

namespace {

// --cic KIND, checked while parsing so that a bad kind is a usage error.
void addCicOption(CLI::App& command, CicChoice& choice) {
    // The IsMember check runs before the callback, so the callback only ever sees one of the
    // listed spellings.
    command
        .add_option_function<std::string>(
            "--cic",
            [&choice](const std::string& text) {
                // When parseCicKind yields nothing, choice keeps the value it already had.
                if (const auto parsed = parseCicKind(text)) choice = *parsed;
            },
            "Boot-code kind of the checksum (default: detected)")
        ->check(CLI::IsMember({"auto", "6101", "6102", "6103", "6105", "6106"}))
        ->option_text("KIND");
}

}  // namespace

std::function<int(std::ostream& out, std::ostream& err)> addSubcommands(CLI::App& app,
                                                                      std::optional<CellStyle> progressBar) {
    // The options outlive this call: the returned command reads them after parsing.
    auto decompress = std::make_shared<DecompressOptions>();
    auto info = std::make_shared<InfoOptions>();
    auto fixcrc = std::make_shared<FixcrcOptions>();
    auto pack = std::make_shared<PackOptions>();

    CLI::App* decompressCommand =
        app.add_subcommand("decompress", "Write a big-endian image with every file decoded");
    // IMAGE is required, so a missing image is a parse error rather than a prompt.
    decompressCommand->add_option("IMAGE", decompress->image, "The ROM image")->required();
    decompressCommand->add_option("-o,--output", decompress->output, "Output (default: IMAGE.decompressed.z64)")
        ->option_text("OUT");
    addCicOption(*decompressCommand, decompress->cic);
    decompressCommand->add_flag("-f,--force", decompress->force, "Replace an existing OUT (a link, not its target)");
    decompressCommand->add_flag("--keep-uncovered", decompress->keepUncovered,
                                "Keep bytes no row covers (a name database)");
    decompressCommand->add_flag("--md5", decompress->md5, "Print the output's MD5 too, not only its SHA-1");
    decompressCommand->footer(
        "Exit status: 0 written, 1 a damaged row or a table that would not read back\n"
        "(nothing written), "
        "2 nothing done.");

    // info writes nothing, so it takes neither --cic nor --force.
    CLI::App* infoCommand = app.add_subcommand("info", "Show the header, checksum, tables and hashes");
    infoCommand->add_option("IMAGE", info->image, "The ROM image")->required();
    infoCommand->add_flag("--json", info->json, "One JSON object");
    infoCommand->footer("Exit status: 0 shown (also with fields missing), 2 the image cannot be read.");

    CLI::App* fixcrcCommand = app.add_subcommand("fixcrc", "Recompute the header checksum in place");
    fixcrcCommand->add_option("IMAGE", fixcrc->image, "The ROM image")->required();
    addCicOption(*fixcrcCommand, fixcrc->cic);
    fixcrcCommand->add_flag("--check", fixcrc->check, "Write nothing; status 1 when the words differ");
    fixcrcCommand->footer("Exit status: 0 correct (now or already), 1 --check found them wrong,\n"
                          "2 nothing done.");

    // Only compress gets the progress bar style, which stays empty unless the caller passes one.
    auto compress = std::make_shared<CompressOptions>();
    compress->progressBar = progressBar;
    CLI::App* compressCommand =
        app.add_subcommand("compress", "Write a cartridge image from a decompressed one");
    compressCommand->add_option("IMAGE", compress->image, "The decompressed ROM image")->required();
    compressCommand->add_option("-o,--output", compress->output, "Output (default: IMAGE.compressed.z64)")
        ->option_text("OUT");
    CLI::Option* like = compressCommand
        ->add_option("--like", compress->like, "Compress the files that are compressed in ORIGINAL")
        ->option_text("ORIGINAL");
    // excludes makes --rows together with --like a parse error, so only one of them picks the rows
    // to compress.
    compressCommand
        ->add_option("--rows", compress->rows, "Rows to compress by index, header row 0: 0-1,3,5-9")
        ->option_text("LIST")
        ->excludes(like);
    addCicOption(*compressCommand, compress->cic);
    // Values outside 1-1024 are rejected while parsing.
    compressCommand->add_option("-j,--jobs", compress->threads, "Encoding threads (default: one per core)")
        ->check(CLI::Range(1u, 1024u))
        ->option_text("N");
    compressCommand->add_flag("-f,--force", compress->force, "Replace an existing OUT (a link, not its target)");
    compressCommand->add_flag("--md5", compress->md5, "Print the MD5 as well as the SHA-1");
    compressCommand->footer("Exit status: 0 written, 1 a row cannot be laid out (nothing written),\n"
        "2 nothing done.");

    // pack reads its two positionals in order: IMAGE first, then FOLDER.
    CLI::App* packCommand =
        app.add_subcommand("pack", "Put an extracted folder back into its image");
    packCommand->add_option("IMAGE", pack->image, "The ROM image the folder was extracted from")->required();
    packCommand->add_option("FOLDER", pack->folder, "The extracted files, changed or not")->required();
    packCommand->add_option("-o,--output", pack->output, "Output (default: a free IMAGE.packed.z64)")
        ->option_text("OUT");
    addCicOption(*packCommand, pack->cic);
    packCommand->add_flag("-f,--force", pack->force, "Replace an existing OUT (a link, not its target)");
    packCommand->add_flag("--md5", pack->md5, "Print the output's MD5 too, not only its SHA-1");
    packCommand->footer("Exit status: 0 written, 1 a file of FOLDER cannot be packed (nothing written),\n"
                        "2 nothing done.");

    // Each branch tests one command, and -1 comes back when none was parsed. runCommandLine avoids
    // that case by calling this only after a subcommand was given.
    return [=, &app](std::ostream& out, std::ostream& err) -> int {
        // The test order does not matter, because require_subcommand(0, 1) in runCommandLine
        // admits only one.
        if (app.got_subcommand(compressCommand)) return runCompress(*compress, out, err);
        if (app.got_subcommand(decompressCommand)) return runDecompress(*decompress, out, err);
        if (app.got_subcommand(infoCommand)) return runInfo(*info, out, err);
        if (app.got_subcommand(fixcrcCommand)) return runFixcrc(*fixcrc, out, err);
        if (app.got_subcommand(packCommand)) return runPack(*pack, out, err);
        return -1;
    };
}

}  // namespace romdig::cli
