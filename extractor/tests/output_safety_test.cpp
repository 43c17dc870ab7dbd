// Whole runs against an output folder planted with links, folders and FIFOs named
// like the files romdig writes, against full disks, damaged blocks and odd inputs.
// Nothing outside the folder may change, and the exit status tells what happened.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>

#include "commands/decompress.h"
#include "driver.h"
#include "naming.h"
#include "sample_rom.h"
#include "test_platform.h"
#include "test_support.h"

namespace romdig {
namespace {

namespace fs = std::filesystem;
using test::ByteVector;
using test::countOf;
using test::readBytes;
using test::ScratchDir;
using test::ScriptedConsole;
using test::writeBytes;

struct RunResult {
    int status;
    std::string printed;
};

RunResult runRomdigIn(const std::string& image, const std::string& answers = "",
                      bool tableInOutputFolder = false) {
    RunOptions options;
    options.imageName = image;
    options.outputFolder = "out";
    options.tableInOutputFolder = tableInOutputFolder;
    ScriptedConsole io(answers);
    const int status = runRomdig(options, io.console);
    return {status, io.printed()};
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const ByteVector precious = {'k', 'e', 'e', 'p'};

// A scene stored plain and an actor stored as one Yaz0 block: first.zscene, Door.zactor
// and its block file "Door.zactor 0". The image is game.z64, the output folder out/,
// and outside/ holds a file that must never change.
struct Fixture {
    ScratchDir dir;
    std::vector<romgen::Resource> resources{{"first_scene", {0x15, 0, 1, 2, 3, 4, 5, 6}},
                                            {"ovl_Door", romgen::sampleContents(7, 2000), true}};
    romgen::Built built = romgen::buildRom(resources, {});
    Fixture() {
        writeBytes("game.z64", built.image);
        fs::create_directory("out");
        fs::create_directory("outside");
        writeBytes("outside/precious", precious);
    }
    bool outsideUntouched() const {
        return readBytes("outside/precious") == precious && std::distance(fs::directory_iterator("outside"), {}) == 1;
    }
};

TEST(OutputSafety, LinksFoldersAndFifosNamedLikeOutputsAreNeverWrittenThrough) {
    const std::string resourceNotCreated = "Could not create file first.zscene.  File will be skipped.\n";
    const std::string blockNotCreated = "Could not create file Door.zactor 0.  Extraction stopped.\n";
    const std::string tableNotSaved = "Could not create file game.db.  File tables not saved.\n";
    struct Case {
        const char* what;
        std::function<void()> plant;
        std::string answers;
        int status;
        std::string message;
        bool posixOnly = true;  // links and FIFOs
    } cases[] = {
        {"dangling link named like a resource",
         [] { fs::create_symlink("../outside/new", "out/first.zscene"); }, "", 1, resourceNotCreated},
        {"link to a file of another size, answered y",
         [] { fs::create_symlink("../outside/precious", "out/first.zscene"); }, "y", 1, resourceNotCreated},
        {"link named like a block file",
         [] { fs::create_symlink("../outside/precious", "out/Door.zactor 0"); }, "", 255, blockNotCreated},
        {"link named like the table file", [] { fs::create_symlink("outside/precious", "game.db"); }, "", 1,
         tableNotSaved},
        {"FIFO named like a resource", [] { ASSERT_TRUE(test::makeFifo("out/first.zscene")); }, "", 1,
         resourceNotCreated},
        {"FIFO named like the table file", [] { ASSERT_TRUE(test::makeFifo("game.db")); }, "", 1, tableNotSaved},
        {"folder named like a block file", [] { fs::create_directory("out/Door.zactor 0"); }, "", 255,
         blockNotCreated, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.posixOnly && !test::hasPosixFiles()) continue;
        Fixture f;
        c.plant();
        const RunResult run = runRomdigIn("game.z64", c.answers);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(has(run.printed, c.message)) << run.printed;
        EXPECT_TRUE(f.outsideUntouched());
        // A block file that cannot be created stops the run there.
        EXPECT_EQ(has(run.printed, "Phase 1 complete.\n"), c.status != 255);
    }
}

// Rows named by address: a folder or the image itself under such a name is neither
// written nor renamed.
TEST(OutputSafety, ExtensionRenameMovesOnlyWhatTheRunWroteOrKept) {
    const std::vector<romgen::Resource> resources = {{"boot", {1, 2, 3, 4}}, {"scene", {0x15, 0, 7, 7}}};
    romgen::Layout layout;
    layout.withNames = false;
    const auto built = romgen::buildRom(resources, layout);
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", built.rows.at(1).storedStart);
    const std::string name = hex;
    const std::string renameFailed = "Error: Could not rename file to include extension .zdata.\n";
    {
        ScratchDir dir;
        writeBytes("game.z64", built.image);
        fs::create_directories("out/" + name);
        writeBytes("out/" + name + "/photo", {1});
        const RunResult run = runRomdigIn("game.z64", "2");
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(has(run.printed, "Could not create file " + name + ".  File will be skipped.\n" + renameFailed));
        EXPECT_EQ(readBytes("out/" + name + "/photo"), ByteVector{1});
        EXPECT_FALSE(fs::exists("out/" + name + ".zdata"));
    }
    // The image named like the row, in the output folder, whatever the answer.
    for (const char* answer : {"y", "n"}) {
        SCOPED_TRACE(answer);
        ScratchDir dir;
        fs::create_directory("out");
        writeBytes("out/" + name, built.image);
        const RunResult run = runRomdigIn("out/" + name, std::string("2 ") + answer);
        EXPECT_TRUE(has(run.printed, "(Y/N/y/n/A/a)"));
        EXPECT_TRUE(has(run.printed, renameFailed));
        EXPECT_EQ(readBytes("out/" + name), built.image);
        EXPECT_FALSE(fs::exists("out/" + name + ".zdata"));
    }
}

TEST(OutputSafety, ABlockNameTooLongForTheFileSystemStopsTheRunWithAMessage) {
    ScratchDir dir;
    const std::string stem(247, 'n');  // "<stem>.zactor" fits; "<stem>.zactor 0" does not
    const auto built = romgen::buildRom({{"boot", {1, 2, 3, 4}}, {"ovl_" + stem, ByteVector(300, 9), true}}, {});
    writeBytes("game.z64", built.image);
    fs::create_directory("out");
    const RunResult run = runRomdigIn("game.z64");
    EXPECT_EQ(run.status, 255);
    const std::string tail = "Decompressing " + stem + ".zactor...\nCould not create file " + stem +
                             ".zactor 0.  Extraction stopped.\n";
    EXPECT_EQ(run.printed.substr(run.printed.size() - std::min(run.printed.size(), tail.size())), tail);
    EXPECT_FALSE(fs::exists("game.db"));
}

TEST(OutputSafety, DamagedBlockIsReportedKeptAndEndsWithStatusOne) {
    Fixture f;
    auto image = f.built.image;
    image.at(f.built.rows.at(1).storedStart + 16) = 0;  // the first code byte: a reference to nothing
    writeBytes("game.z64", image);
    const RunResult run = runRomdigIn("game.z64");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(has(run.printed, "Decompressing Door.zactor...\n"
                                 "Damaged Yaz0 block in Door.zactor at offset 0: 0 of 2000 bytes decoded.\n"
                                 "Phase 1 complete.\n"));
    EXPECT_TRUE(fs::exists("out/Door.zactor 0"));
    EXPECT_EQ(fs::file_size("out/Door.zactor 0"), 0u);
    EXPECT_TRUE(fs::exists("game.db"));
}

// A rerun after an interrupted export decodes the short stored file: the complete
// block file of the first run stays.
TEST(OutputSafety, ADamagedRerunKeepsTheOldBlockFile) {
    Fixture f;
    ASSERT_EQ(runRomdigIn("game.z64").status, 0);
    const ByteVector whole = readBytes("out/Door.zactor 0");
    ASSERT_EQ(whole, f.resources[1].data);
    fs::resize_file("out/Door.zactor", fs::file_size("out/Door.zactor") / 2);
    const RunResult again = runRomdigIn("game.z64", "x");  // nonsense keeps the short file, which is unpacked
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(has(again.printed, "Damaged Yaz0 block in Door.zactor at offset 0: "));
    EXPECT_EQ(readBytes("out/Door.zactor 0"), whole);
}

TEST(OutputSafety, ShortWritesAreReportedWithStatusOne) {
    SKIP_WITHOUT_POSIX_FILES("File-size limits");
    // Small resources and long names: only the table file outgrows the limit.
    ScratchDir dir;
    std::vector<romgen::Resource> resources;
    for (int i = 0; i < 4; ++i) resources.push_back({"resource_with_a_long_name_" + std::to_string(i), {1, 2, 3, 4}});
    writeBytes("game.z64", romgen::buildRom(resources, {}).image);
    fs::create_directory("out");
    writeBytes("game.db", {7});
    {
        test::FileSizeLimit limit(64);
        const RunResult run = runRomdigIn("game.z64");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(countOf(run.printed, "File successfully exported: "), 4u);
        EXPECT_TRUE(has(run.printed, "Could not create file game.db.  File tables not saved.\nPhase 3 complete.\n"));
    }
    EXPECT_EQ(readBytes("game.db"), ByteVector{7});  // the old table stays whole
    EXPECT_EQ(std::distance(fs::directory_iterator("."), {}), 3);  // no temporary file left

    // A resource that outgrows it.
    resources[2].data = ByteVector(100, 5);
    writeBytes("game.z64", romgen::buildRom(resources, {}).image);
    fs::remove_all("out");
    fs::create_directory("out");
    test::FileSizeLimit limit(64);
    const RunResult run = runRomdigIn("game.z64", "", true);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(has(run.printed, "File failed to export properly: " + resourceFileName(resources[2].name) +
                                     " (supposed to be 100 bytes)\n"));
}

TEST(OutputSafety, AnImageReadFromAPipeIsReadWhole) {
    SKIP_WITHOUT_POSIX_FILES("Pipes named by a path");
    ScratchDir dir;
    const std::vector<romgen::Resource> resources = {{"first_scene", romgen::sampleContents(3, 100000)},
                                                     {"ovl_Door", romgen::sampleContents(4, 5000), true}};
    const auto image = romgen::buildRom(resources, {}).image;
    ASSERT_GT(image.size(), 65536u);  // more than a pipe holds at once
    fs::create_directory("out");
    std::string pipeName;
    RunResult run;
    {
        test::FilledPipe pipe(image);
        pipeName = pipe.path();
        run = runRomdigIn(pipeName);
    }
    EXPECT_EQ(run.status, 0) << run.printed;
    EXPECT_TRUE(has(run.printed, "Byte order is little endian.\n"));
    EXPECT_EQ(readBytes("out/first.zscene"), resources[0].data);
    EXPECT_EQ(readBytes("out/Door.zactor 0"), resources[1].data);
    // Not beside the pipe (in /dev/fd), but in the output folder, although a table
    // file normally lands beside its image.
    const std::string fdName = fs::path(pipeName).filename().string();
    EXPECT_TRUE(fs::exists("out/" + fdName + ".db"));

    // decompress's default output goes to the current folder.
    std::ostringstream out, err;
    {
        test::FilledPipe pipe(image);
        EXPECT_EQ(runDecompress({.image = pipe.path()}, out, err), 0) << err.str();
        EXPECT_TRUE(fs::exists(fs::path(pipe.path()).filename().string() + ".decompressed.z64")) << out.str();
    }
}

// A compressed row with no stored bytes, lying past the end of the image: an empty
// file, and nothing read from outside the image.
TEST(OutputSafety, AStoredRangePastTheEndOfTheImage) {
    ScratchDir dir;
    test::ImageBuilder image(0x2000);
    image.putBytes(0, {0x80, 0x37, 0x12, 0x40});
    image.put(0x1000, std::string("makerom\0a\0b\0\xFF", 13));
    image.putWords(0x1400, {0x1800, 0x1804, 0x1800, 0});
    image.putWords(0x1410, {0x2000, 0x2010, 0x10000, 0x10000});
    writeBytes("game.z64", image.bytes());
    fs::create_directory("out");
    const RunResult run = runRomdigIn("game.z64");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(has(run.printed, "File successfully exported: b.zdata (0 bytes)\nDecompressing b.zdata...\n"));
    EXPECT_EQ(fs::file_size("out/b.zdata"), 0u);
}

TEST(OutputSafety, AnOutputFolderThatCannotBeOpened) {
    ScratchDir dir;
    writeBytes("game.z64", romgen::buildRom({{"a", {1, 2, 3, 4}}}, {}).image);
    const RunResult run = runRomdigIn("game.z64");
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(has(run.printed, "Could not open folder out.\n"));
}

}  // namespace
}  // namespace romdig
