// romdig run unattended, from a script: options, statuses, and the same files as
// an interactive run whatever the image's byte order.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "checksum.h"
#include "cli/command_line.h"
#include "image.h"
#include "naming.h"
#include "process.h"
#include "sample_rom.h"
#include "test_support.h"

namespace romdig {
namespace {

namespace fs = std::filesystem;
using test::ByteVector;
using test::countOf;
using test::readBytes;
using test::ScratchDir;
using test::writeBytes;

// Runs the built romdig executable with these arguments and standard input, and collects its
// status, output and errors.
test::ProcessResult romdig(const std::vector<std::string>& arguments, const std::string& input = "") {
    return test::runProcess(ROMDIG_PATH, arguments, input);
}

// The default resources with resource 5 compressed in two blocks, so that runs also decode.
std::vector<romgen::Resource> sampleSet() {
    auto resources = romgen::defaultResources(11, true, 40, 1u << 20);
    resources.at(5).compressed = true;
    resources.at(5).blocks = 2;
    return resources;
}

// Maps each file name at the folder's top level to its bytes.
std::map<std::string, ByteVector> filesIn(const fs::path& folder) {
    std::map<std::string, ByteVector> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = readBytes(entry.path());
    return files;
}

TEST(BatchRun, EveryByteOrderGivesTheFilesOfAClassicRun) {
    ScratchDir dir;
    const auto resources = sampleSet();
    const std::pair<romgen::ByteOrder, ByteOrder> orders[] = {{romgen::ByteOrder::pairSwapped, ByteOrder::pairSwapped},
                                                              {romgen::ByteOrder::wordReversed, ByteOrder::wordSwapped}};
    // The reference run: a big-endian image extracted with no options in its own folder.
    fs::create_directory("classic");
    romgen::Layout layout;
    writeBytes("classic/game.z64", romgen::buildRom(resources, layout).image);
    fs::current_path("classic");
    ASSERT_EQ(romdig({"game.z64"}).status, 0);
    fs::current_path("..");
    // The image and its table file are dropped, so that only extracted files are compared.
    auto classic = filesIn("classic");
    classic.erase("game.z64");
    classic.erase("game.db");

    for (const auto& [builderOrder, order] : orders) {
        layout.order = builderOrder;
        writeBytes("game.rom", romgen::buildRom(resources, layout).image);
        fs::remove_all("out");
        // Batch runs read no input, so these answers must change nothing.
        const auto run = romdig({"--batch", "-o", "out", "game.rom"}, "n n x 3 junk");
        EXPECT_EQ(run.status, 0) << run.output << run.errors;
        const auto files = filesIn("out");
        // The image stays outside "out", so the folder holds the classic files plus the table
        // file.
        ASSERT_EQ(files.size(), classic.size() + 1);  // and the table file
        EXPECT_TRUE(files.count("game.db"));
        std::size_t compared = 0;
        for (const auto& [name, bytes] : classic) {
            ASSERT_TRUE(files.count(name)) << name;
            auto stored = files.at(name);
            // A name with a blank is a decoded file.
            if (name.find(' ') != std::string::npos) {
                EXPECT_EQ(stored, bytes) << name;  // decoded blocks are big endian in every order
            } else if (stored.size() % 4 == 0) {
                toBigEndian(stored, order);  // stored files keep the image's order
                EXPECT_EQ(stored, bytes) << name;
                ++compared;
            }
        }
        // More than a quarter of the classic files must have been compared, so the loop cannot
        // pass by skipping them all.
        EXPECT_GT(compared, classic.size() / 4);
    }
}

TEST(BatchRun, AsksNothingReadsNothingAndSumsUp) {
    ScratchDir dir;
    auto resources = sampleSet();
    romgen::Layout layout;
    layout.missingNames = 1;  // the counts differ: batch names every row by address
    writeBytes("game.z64", romgen::buildRom(resources, layout).image);
    std::size_t compressed = 0;
    for (const auto& r : resources) compressed += r.compressed ? 1 : 0;

    // If read, this input would pick the database and answer the prompts; "Databases will not be
    // used." below shows it was not read.
    const auto run = romdig({"-b", "game.z64"}, "1\ny\nA\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.find("Press any key"), std::string::npos);
    EXPECT_EQ(run.output.find("Enter in 1"), std::string::npos);
    EXPECT_NE(run.output.find("Databases will not be used."), std::string::npos);
    EXPECT_EQ(run.output.find('\b'), std::string::npos);  // no bars when the output is a file
    const std::string summary = "Summary: " + std::to_string(resources.size()) + " files written, 0 skipped, " +
                                std::to_string(compressed + 1) + " decoded, 0 failed.\n";
    // The summary must be the very end of the output.
    EXPECT_EQ(run.output.substr(run.output.size() - summary.size()), summary);

    // An existing file of another size is skipped, or replaced when asked to.
    const std::string name = "00" + std::string(run.output, run.output.find("File successfully exported: ") + 30, 6);
    std::string file;
    for (const auto& entry : fs::directory_iterator("."))
        if (entry.path().filename().string().rfind(name, 0) == 0 && entry.path().filename().string().find(' ') == std::string::npos)
            file = entry.path().filename().string();
    ASSERT_FALSE(file.empty()) << name;
    const auto original = readBytes(file);
    // A one-byte file has another size than the export, so the next batch run must leave it alone.
    writeBytes(file, {1});
    const auto skip = romdig({"--batch", "--quiet", "game.z64"});
    EXPECT_EQ(skip.status, 0);
    EXPECT_EQ(readBytes(file), ByteVector{1});
    // Quiet: the names warning and the summary, but no banner, phase, scan or file line.
    EXPECT_EQ(countOf(skip.output, "File "), 0u) << skip.output;
    for (const char* progress : {"Romdig", "Byte order", "Scan complete", "Phase", "complete."})
        EXPECT_EQ(skip.output.find(progress), std::string::npos) << progress << '\n' << skip.output;
    // The output starts with the orphan list, because the quiet run prints no banner before it.
    EXPECT_EQ(skip.output.rfind("Orphaned address: ", 0), 0u) << skip.output;
    EXPECT_NE(skip.output.find("WARNING: Database sizes do not match."), std::string::npos);
    // Every row's file now exists, so nothing is written and all rows count as skipped.
    EXPECT_NE(skip.output.find(" 0 files written, " + std::to_string(resources.size()) + " skipped,"), std::string::npos);

    const auto overwrite = romdig({"--batch", "--existing", "overwrite", "game.z64"});
    EXPECT_EQ(overwrite.status, 0);
    EXPECT_EQ(readBytes(file), original);
    // With overwrite, only the changed file is written again; the others are not counted as
    // written.
    EXPECT_NE(overwrite.output.find("Summary: 1 files written, "), std::string::npos);
}

TEST(BatchRun, ExitStatuses) {
    ScratchDir dir;
    fs::create_directory("folder.z64");
    const auto built = romgen::buildRom(sampleSet(), {});
    auto image = built.image;
    writeBytes("game.z64", image);
    auto unknown = image;
    unknown[0] = 0x12;
    writeBytes("unknown.z64", unknown);
    // Cutting the image 4 bytes into the last resource's stored bytes makes its export fail.
    image.resize(built.rows.back().storedStart + 4);  // the last resource is cut short
    writeBytes("short.z64", image);
    // Status 0 is success, 1 a failed export, and 2 an image that cannot be opened or a usage
    // error, as the cases show.
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string error;  // part of what standard error says
    } cases[] = {
        {{"--batch", "missing.z64"}, 2, "File not found or could not be opened."},
        {{"--batch", "folder.z64"}, 2, "File not found or could not be opened."},
        {{"--batch", "unknown.z64"}, 2, "--order"},
        {{"--batch", "--order", "z64", "-o", "a", "unknown.z64"}, 0, ""},
        {{"--batch", "-o", "b", "short.z64"}, 1, ""},
        {{"--batch"}, 2, "needs an IMAGE"},
        {{"--order", "x86", "game.z64"}, 2, "--order"},
        {{"--frobnicate", "game.z64"}, 2, "--frobnicate"},
        {{"game.z64", "second.z64"}, 2, "second.z64"},
    };
    for (const auto& c : cases) {
        const auto run = romdig(c.arguments);
        // The last argument names the case in a failure message.
        EXPECT_EQ(run.status, c.status) << c.arguments.back() << run.errors;
        if (!c.error.empty()) {
            EXPECT_NE(run.errors.find(c.error), std::string::npos) << run.errors;
        }
    }
    // Run again into a fresh folder to check the message behind status 1.
    EXPECT_NE(romdig({"--batch", "-o", "c", "short.z64"}).output.find("failed to export properly"), std::string::npos);
}

// Two database names that make one file name ("ovl_a" and "xovl_a" both give
// a.zactor): the later row, when its bytes differ, gets its own file named with its
// virtual start. Rows with the same bytes share the file. A classic run keeps its
// questions, and the table file is the same either way.
TEST(BatchRun, RowsWhoseNamesMeetInOneFileEachKeepTheirBytes) {
    ScratchDir dir;
    const std::vector<romgen::Resource> resources = {{"boot", {1, 2, 3, 4}},   {"ovl_a", {5, 6, 7, 8}},
                                                     {"xovl_a", {9, 9}},       {"ovl_b", {4, 4, 4, 4}},
                                                     {"yovl_b", {4, 4, 4, 4}}};
    const auto built = romgen::buildRom(resources, {});
    writeBytes("game.z64", built.image);
    char other[32];
    // The later row's own file is named by its start, as eight lowercase hex digits after "a@".
    std::snprintf(other, sizeof other, "a@%08x.zactor", built.rows.at(2).start);

    const auto run = romdig({"--batch", "-o", "out", "game.z64"});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.output.find(std::string("File a.zactor was already written by an earlier row with other bytes; "
                                          "this row goes to ") + other + ".\n"),
              std::string::npos)
        << run.output;
    // Of the five rows, boot, a.zactor, the a@ file and b.zactor are written. yovl_b has the bytes
    // of ovl_b and shares its file, so it counts as skipped.
    EXPECT_NE(run.output.find("Summary: 4 files written, 1 skipped, 0 decoded, 0 failed.\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(readBytes("out/a.zactor"), resources[1].data);
    EXPECT_EQ(readBytes(std::string("out/") + other), resources[2].data);
    EXPECT_EQ(readBytes("out/b.zactor"), resources[3].data);
    const auto first = filesIn("out");

    const auto again = romdig({"--batch", "-o", "out", "game.z64"});
    // A second run finds every file in place and changes nothing in the folder.
    EXPECT_NE(again.output.find("Summary: 0 files written, 5 skipped,"), std::string::npos) << again.output;
    EXPECT_TRUE(filesIn("out") == first);

    // The classic run writes into the current folder and asks about a.zactor. Answering "n" keeps
    // the first row's file, and no a@ file is made.
    const auto classic = romdig({"game.z64"}, "n");
    EXPECT_EQ(classic.status, 0);
    EXPECT_NE(classic.output.find("File a.zactor already exists but has different filesize.  Delete\n"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(other));
    // The table file matches the batch run's byte for byte.
    EXPECT_EQ(readBytes("game.db"), first.at("game.db"));
}

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
    // "--version" is told apart by its third character, and the help options by an 'h' as the
    // second or third character.
    for (const std::string option : {"-h", "--help", "-V", "--version"}) {
        std::istringstream in("x");
        std::ostringstream out, err;
        cli::Edge edge{in, out, err, false, CellStyle::codePage437, nullptr};
        EXPECT_EQ(cli::runCommandLine({option}, edge), 0) << option;
        EXPECT_TRUE(err.str().empty()) << option;
        if (option.size() > 2 && option[2] == 'v') {
            // ROMTOOLS_VERSION is a string literal, joined to its neighbours at compile time.
            EXPECT_EQ(out.str(), "romdig " ROMTOOLS_VERSION "\n");
        } else if (option[1] == 'h' || option[2] == 'h') {
            EXPECT_NE(out.str().find("--batch"), std::string::npos);
            // The main help stays under 40 lines.
            EXPECT_LT(countOf(out.str(), "\n"), 40u);
        }
    }
}

// Every help text, romdig's own and each subcommand's, fits a terminal of 80 columns.
TEST(CommandLine, HelpFitsEightyColumns) {
    const auto help = [](const std::vector<std::string>& arguments) {
        std::istringstream in;
        std::ostringstream out, err;
        cli::Edge edge{in, out, err, false, CellStyle::codePage437, nullptr};
        EXPECT_EQ(cli::runCommandLine(arguments, edge), 0);
        return out.str();
    };
    const std::string main = help({"--help"});
    std::vector<std::vector<std::string>> helps{{"--help"}};
    // Skips the 13 characters of "Subcommands:\n". Each following line indented by two blanks
    // starts with a subcommand name, and the list ends at the first line that is not indented.
    std::istringstream lines(main.substr(main.find("Subcommands:\n") + 13));
    for (std::string line, name; std::getline(lines, line) && line.rfind("  ", 0) == 0;)
        if (std::istringstream(line) >> name) helps.push_back({name, "--help"});
    // The main help plus at least three subcommands.
    ASSERT_GE(helps.size(), 4u) << main;
    for (const auto& arguments : helps) {
        std::istringstream text(help(arguments));
        for (std::string line; std::getline(text, line);)
            EXPECT_LE(line.size(), 80u) << arguments.front() << ": " << line;
    }
}

// The subcommands reach their commands with their options; bad options are usage errors.
TEST(CommandLine, Subcommands) {
    ScratchDir dir;
    romgen::Layout layout;
    // The image gets a cic6102 boot code and 0x200000 bytes; checking it with --cic 6105 below
    // fails with status 1.
    layout.bootCode = CicKind::cic6102;
    layout.imageSize = 0x200000;
    auto resources = romgen::defaultResources(11, true, 40, 1u << 20);
    for (auto& r : resources) r.blocks = 1;  // a row of several blocks cannot be decompressed whole
    writeBytes("game.z64", romgen::buildRom(resources, layout).image);
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string printed;  // part of standard output, or of standard error for usage errors
    } cases[] = {
        {{"info", "--json", "game.z64"}, 0, "\"matches\": true"},
        {{"fixcrc", "--check", "game.z64"}, 0, ""},
        {{"fixcrc", "--cic", "6105", "--check", "game.z64"}, 1, ""},
        {{"fixcrc", "--cic", "7", "game.z64"}, 2, "--cic"},
        {{"decompress", "game.z64", "-o", "out.z64"}, 0, "out.z64"},
        {{"decompress", "game.z64", "-o", "out.z64"}, 2, ""},  // never replaced without -f
        {{"decompress", "-f", "game.z64", "-o", "out.z64"}, 0, ""},
        {{"info"}, 2, "IMAGE"},
        {{"info", "--batch", "game.z64"}, 2, "--batch"},
        // An extraction's options before a subcommand reach nothing: they are refused.
        {{"-o", "x.z64", "decompress", "game.z64"}, 2, "--output before 'decompress' is not passed to it"},
        {{"--batch", "info", "game.z64"}, 2, "--batch belongs to an extraction"},
        {{"game.z64", "fixcrc", "other.z64"}, 2, "IMAGE before 'fixcrc'"},
    };
    for (const auto& c : cases) {
        std::istringstream in;
        std::ostringstream out, err;
        cli::Edge edge{in, out, err, false, CellStyle::codePage437, nullptr};
        EXPECT_EQ(cli::runCommandLine(c.arguments, edge), c.status) << c.arguments[0] << err.str();
        // Usage errors are looked for in standard error, and everything else in standard output.
        const std::string where = c.status == 2 ? err.str() : out.str();
        EXPECT_NE(where.find(c.printed), std::string::npos) << where;
    }
    // The decompress cases leave their output behind.
    EXPECT_TRUE(fs::exists("out.z64"));
}

}  // namespace
}  // namespace romdig
