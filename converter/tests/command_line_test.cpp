#include "command_line.h"

#include "read_only_file.h"
#include "scratch_dir.h"
#include "test_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace orderflip::cli {
namespace {

using namespace orderflip::testing;
namespace fs = std::filesystem;

// The first eight bytes of one image in each order.
const ByteVector z64{0x80, 0x37, 0x12, 0x40, 0x01, 0x02, 0x03, 0x04};
const ByteVector v64{0x37, 0x80, 0x40, 0x12, 0x02, 0x01, 0x04, 0x03};
const ByteVector n64{0x40, 0x12, 0x37, 0x80, 0x04, 0x03, 0x02, 0x01};

struct Outcome {
    int status;
    std::string out, err;
};

Outcome run(const std::vector<std::string>& arguments) {
    std::ostringstream out, err;
    const int status = runOrderflipCommandLine(arguments, out, err);
    return {status, out.str(), err.str()};
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

std::vector<std::string> filesIn(const ScratchDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ChooseLaunch, WindowOnlyForNothingOrOneFile) {
    struct Case {
        std::vector<std::string> arguments;
        bool window;
        std::optional<std::string> file;
    } cases[] = {
        {{}, true, std::nullopt},
        {{"game.v64"}, true, "game.v64"},
        {{"--", "-odd.v64"}, true, "-odd.v64"},
        {{"-V"}, false, std::nullopt},
        {{"--help"}, false, std::nullopt},
        {{"--to", "z64", "game.v64"}, false, std::nullopt},
        {{"--backup", "game.v64"}, false, std::nullopt},
        {{"a.v64", "b.v64"}, false, std::nullopt},
    };
    for (const auto& c : cases) {
        const Launch launch = chooseLaunch(c.arguments);
        EXPECT_EQ(launch.window, c.window) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(launch.file, c.file) << ::testing::PrintToString(c.arguments);
    }
}

TEST(CommandLine, HelpAndVersion) {
    const Outcome help = run({"-h"});
    EXPECT_EQ(help.status, exitDone);
    for (const char* option : {"--to", "--backup", "--rename", "-o", "--version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    EXPECT_EQ(run({"--version"}).out, "orderflip " ROMTOOLS_VERSION "\n");
    EXPECT_EQ(run({"-V"}).status, exitDone);
}

TEST(CommandLine, UsageErrorsTouchNothing) {
    ScratchDir dir;
    const std::string image = dir.file("game.v64"), other = dir.file("other.v64"), out = dir.file("out.z64");
    writeBytes(image, v64);
    writeBytes(other, v64);
    const std::vector<std::vector<std::string>> cases = {
        {"--to", "x64", image},                 // unknown order
        {"--to", "z64"},                        // no file
        {"--to"},                               // no order
        {image, other},                         // no --to
        {"--backup", image},                    // option without --to
        {"--to", "z64", "-o", out, image, other},  // -o with two files
        {"--to", "z64", "-o", out, "--rename", image},
        {"--to", "z64", "-o", out, "--backup", image},
        {"--to", "z64", "--bogus", image},
    };
    for (const auto& arguments : cases) {
        const Outcome result = run(arguments);
        EXPECT_EQ(result.status, exitUsage) << ::testing::PrintToString(arguments);
        EXPECT_TRUE(result.out.empty());
        EXPECT_NE(result.err.find("orderflip --help"), std::string::npos) << result.err;
    }
    EXPECT_EQ(readBytes(image), v64);
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"game.v64", "other.v64"}));
}

TEST(CommandLine, EveryOrderToEveryOther) {
    const struct {
        const char* name;
        const ByteVector& bytes;
    } orders[] = {{"z64", z64}, {"v64", v64}, {"n64", n64}};
    ScratchDir dir;
    for (const auto& from : orders) {
        for (const auto& to : orders) {
            writeBytes(dir.file("image"), from.bytes);
            const Outcome result = run({"--to", to.name, dir.file("image")});
            EXPECT_EQ(result.status, exitDone) << result.err;
            EXPECT_EQ(readBytes(dir.file("image")), to.bytes) << from.name << " -> " << to.name;
        }
    }
}

TEST(CommandLine, MixedBatchConvertsWhatItCanAndSaysWhyNotForTheRest) {
    ScratchDir dir;
    const ByteVector unknown{0x12, 0x34, 0x56, 0x78};
    writeBytes(dir.file("good.v64"), v64);
    writeBytes(dir.file("locked.n64"), n64);
    writeBytes(dir.file("already.z64"), z64);
    writeBytes(dir.file("notes.txt"), unknown);
    writeBytes(dir.file("empty.z64"), {});
    ReadOnlyFile locked(dir.file("locked.n64"));
    if (!locked.readOnly()) GTEST_SKIP() << "no read-only file here";

    const Outcome result = run({"--to", "z64", dir.file("good.v64"), dir.file("missing.z64"), dir.file("locked.n64"),
                            dir.file("already.z64"), dir.file("notes.txt"), dir.file("empty.z64")});
    EXPECT_EQ(result.status, exitFailed);
    EXPECT_EQ(lines(result.out), (std::vector<std::string>{
                                     dir.file("good.v64") + ": converted from v64 to z64",
                                     dir.file("already.z64") + ": already z64, left alone",
                                 }));
    EXPECT_EQ(lines(result.err), (std::vector<std::string>{
                                     dir.file("missing.z64") + ": not converted: cannot open it: no such file or directory",
                                     dir.file("locked.n64") + ": not converted: cannot open it: " +
                                         locked.refusal(),
                                     dir.file("notes.txt") + ": not converted: unknown byte order (first byte 0x12)",
                                     dir.file("empty.z64") + ": not converted: empty file, no byte order",
                                 }));
    EXPECT_EQ(readBytes(dir.file("good.v64")), z64);
    EXPECT_EQ(readBytes(dir.file("locked.n64")), n64);
    EXPECT_EQ(readBytes(dir.file("already.z64")), z64);
    EXPECT_EQ(readBytes(dir.file("notes.txt")), unknown);
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"already.z64", "empty.z64", "good.v64", "locked.n64", "notes.txt"}));

    EXPECT_EQ(run({"--to", "z64", dir.file("good.v64"), dir.file("already.z64")}).status, exitDone);
}

TEST(CommandLine, OutputGoesToANewFileAndLeavesTheImage) {
    ScratchDir dir;
    const std::string image = dir.file("game.z64"), out = dir.file("game.n64");
    writeBytes(image, z64);
    ReadOnlyFile locked(image);  // only read, so it may be read-only

    Outcome result = run({"--to", "n64", "-o", out, image});
    EXPECT_EQ(result.status, exitDone) << result.err;
    EXPECT_EQ(result.out, image + ": converted from z64 to n64 into " + out + "\n");
    EXPECT_EQ(readBytes(out), n64);
    EXPECT_EQ(readBytes(image), z64);

    // Never replaced, also when the image is already in the order asked for.
    for (const char* order : {"v64", "z64"}) {
        result = run({"--to", order, "-o", out, image});
        EXPECT_EQ(result.status, exitFailed);
        EXPECT_EQ(result.err, image + ": not converted: " + out + " already exists\n");
        EXPECT_EQ(readBytes(out), n64);
    }
    result = run({"--to", "z64", "-o", dir.file("copy.z64"), image});
    EXPECT_EQ(result.out, image + ": already z64, copied to " + dir.file("copy.z64") + "\n");
    EXPECT_EQ(readBytes(dir.file("copy.z64")), z64);
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"copy.z64", "game.n64", "game.z64"}));
}

TEST(CommandLine, BackupAndRename) {
    ScratchDir dir;
    const std::string image = dir.file("game.v64");
    writeBytes(image, v64);
    Outcome result = run({"--to", "z64", "--backup", "--rename", image});
    EXPECT_EQ(result.status, exitDone) << result.err;
    EXPECT_EQ(result.out, image + ": converted from v64 to z64, backup in " + image + ".bak, renamed to " +
                              dir.file("game.rom") + "\n");
    EXPECT_EQ(readBytes(dir.file("game.rom")), z64);
    EXPECT_EQ(readBytes(image + ".bak"), v64);
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"game.rom", "game.v64.bak"}));

    // A taken name is never replaced: the image is converted and keeps its name.
    writeBytes(image, v64);
    writeBytes(dir.file("game.bin"), {0xAA});
    result = run({"--to", "n64", "--rename", image});
    EXPECT_EQ(result.status, exitFailed);
    EXPECT_EQ(result.err, image + ": converted from v64 to n64, but not renamed to " + dir.file("game.bin") +
                              ": file exists\n");
    EXPECT_EQ(readBytes(image), n64);
    EXPECT_EQ(readBytes(dir.file("game.bin")), ByteVector{0xAA});
}

// Names are UTF-8 on every system; on Windows they reach the files as UTF-16.
TEST(CommandLine, NamesWithAccentsAndJapaneseCharacters) {
    ScratchDir dir;
    const auto utf8 = [](const fs::path& path) {
        const std::u8string name = path.u8string();
        return std::string(name.begin(), name.end());
    };
    const fs::path image = dir.path() / fs::path(u8"ゼルダ è.v64");
    std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(v64.data()), std::ssize(v64));
    const Outcome result = run({"--to", "z64", "--backup", "--rename", utf8(image)});
    EXPECT_EQ(result.status, exitDone) << result.err;
    const fs::path renamed = dir.path() / fs::path(u8"ゼルダ è.rom");
    EXPECT_EQ(result.out, utf8(image) + ": converted from v64 to z64, backup in " + utf8(image) + ".bak, renamed to " +
                              utf8(renamed) + "\n");
    std::ifstream in(renamed, std::ios::binary);
    EXPECT_EQ(ByteVector(std::istreambuf_iterator<char>(in), {}), z64);
    EXPECT_TRUE(fs::exists(dir.path() / fs::path(u8"ゼルダ è.v64.bak")));
    EXPECT_FALSE(fs::exists(image));
}

#ifdef ORDERFLIP_PATH
// The installed program converts with no display and no toolkit settings at all.
TEST(CommandLine, TheProgramConvertsWithoutADisplay) {
    ScratchDir dir;
    const std::string image = dir.file("game.v64"), log = dir.file("out.txt");
    writeBytes(image, v64);
    EXPECT_EQ(runProgram(ORDERFLIP_PATH, {"--to", "n64", image}, log), 0);
    std::ifstream written(log);
    std::string line;
    std::getline(written, line);
    EXPECT_EQ(line, image + ": converted from v64 to n64");
    EXPECT_EQ(readBytes(image), n64);
}
#endif

}  // namespace
}  // namespace orderflip::cli
