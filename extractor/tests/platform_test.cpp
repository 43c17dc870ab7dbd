// The platform layer's own rules: names Windows would read as something else, the
// rename that never replaces, file names beyond ASCII, and when a console is held
// open at the end.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "naming.h"
#include "platform/output_folder.h"
#include "platform/path_files.h"
#include "platform/terminal.h"
#include "platform/windows_names.h"
#include "process.h"
#include "sample_rom.h"
#include "tablefile.h"
#include "test_platform.h"
#include "test_support.h"

namespace romdig {
namespace {

namespace fs = std::filesystem;
using test::ByteVector;
using test::readBytes;
using test::ScratchDir;
using test::writeBytes;

TEST(WindowsNames, DevicesPathsStreamsAndStrippedEndsAreRefused) {
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {
        {"Door.zactor", true},     {"Door.zactor 0", true},  {"first.zscene", true},
        {"CONSOLE.zdata", true},   {"COM10", true},          {"LPT", true},
        {"nul_room.zmap", true},   {".romdig-1-2", true},    {"ゲーム.zdata", true},
        {"CON", false},            {"con.zdata", false},     {"Nul.tar.gz", false},
        {"aux .zdata", false},     {"PRN", false},           {"COM1", false},
        {"lpt9.zobj", false},      {"COM0", false},          {"LPT\xC2\xB9.zdata", false},
        {"CONIN$", false},         {"conout$.x", false},     {"C:evil", false},
        {"a:stream", false},       {"..\\up", false},        {"\\\\?\\C:\\x", false},
        {"dir/name", false},       {"trailing.", false},     {"trailing ", false},
        {"wild*", false},          {"what?", false},         {"pipe|x", false},
        {"quote\"", false},        {"<less>", false},        {"tab\tname", false},
        {".", false},              {"..", false},            {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isSafeWindowsName(c.name), c.safe) << c.name;
}

// A staged file takes a name only whole, never one that something took meanwhile,
// and replaces only the regular file it was meant to. Both ways of staging: without a
// name where the file system allows it, and under a temporary name.
TEST(OutputFolder, StagedFilesTakeOnlyFreeNamesOrTheFileTheyReplace) {
    for (const bool temporaryNames : {false, true}) {
        SCOPED_TRACE(temporaryNames ? "temporary names" : "default staging");
        ScratchDir dir;
        fs::create_directory("out");
        OutputFolder folder("out");
        if (temporaryNames) folder.stageUnderTemporaryNames();
        const ByteVector data = {1, 2, 3};

        StagedFile fresh = folder.stage(data);
        ASSERT_EQ(fresh.status(), WriteStatus::written);
        EXPECT_EQ(folder.place(fresh, "new.zdata"), PlaceStatus::placed);
        EXPECT_EQ(readBytes("out/new.zdata"), data);
        EXPECT_EQ(folder.find("new.zdata")->id, fresh.id());

        writeBytes("out/old.zdata", {9});
        const bool posix = test::hasPosixFiles();
        const auto readWrite = fs::perms::owner_read | fs::perms::owner_write;
        if (posix) fs::permissions("out/old.zdata", readWrite | fs::perms::set_uid);
        StagedFile other = folder.stage(data);
        EXPECT_EQ(folder.place(other, "old.zdata"), PlaceStatus::taken);
        EXPECT_EQ(folder.placeReplacing(other, "old.zdata", FileId{1, 2}), PlaceStatus::taken);  // not that file
        EXPECT_EQ(readBytes("out/old.zdata"), ByteVector{9});
        EXPECT_EQ(folder.placeReplacing(other, "old.zdata", folder.find("old.zdata")->id), PlaceStatus::placed);
        EXPECT_EQ(readBytes("out/old.zdata"), data);
        if (posix) {
            EXPECT_EQ(fs::status("out/old.zdata").permissions(), readWrite);
        }

        fs::create_directory("out/folder.zdata");
        StagedFile blocked = folder.stage(data);
        EXPECT_EQ(folder.place(blocked, "folder.zdata"), PlaceStatus::taken);
        EXPECT_EQ(folder.placeReplacing(blocked, "folder.zdata"), PlaceStatus::taken);
        StagedFile dropped = folder.stage(data);
        blocked = StagedFile();
        dropped = StagedFile();
        EXPECT_EQ(std::distance(fs::directory_iterator("out"), {}), 3) << "a staged file was left";
    }
}

// Names Windows would alter are files that cannot be created, and nothing appears.
// Only a console that romdig has to itself closes with it: a double-click or a
// drop. One shared with cmd.exe stays, and without a console key nobody can answer.
TEST(ConsoleAtExit, WaitsOnlyOnAConsoleOfItsOwnThatCanGiveAKey) {
    struct Case {
        unsigned long processes;
        bool keyCanBeRead;
        bool waits;
    } cases[] = {
        {1, true, true}, {2, true, false}, {3, true, false}, {0, true, false}, {1, false, false}, {0, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(waitBeforeClosing(c.processes, c.keyCanBeRead), c.waits) << c.processes << ' ' << c.keyCanBeRead;
}

TEST(OutputFolder, NamesWindowsWouldAlterCannotBeCreated) {
    if (test::hasPosixFiles()) GTEST_SKIP() << "these are plain names on POSIX systems";
    ScratchDir dir;
    fs::create_directory("out");
    OutputFolder folder("out");
    const ByteVector data{1, 2, 3};
    for (const char* name : {"CON", "nul.zdata", "COM1.zobj", "a:b.zdata", "x.", "x ", "a\\b.zdata", "C:x"}) {
        EXPECT_EQ(folder.write(name, data).status, WriteStatus::cannotCreate) << name;
        EXPECT_FALSE(folder.find(name)) << name;
    }
    EXPECT_TRUE(fs::is_empty("out"));
}

// Windows paths end their folder part at '\\' too, and a drive keeps its root.
TEST(SplitPath, WindowsSeparatorsAndDrives) {
    if (test::hasPosixFiles()) GTEST_SKIP() << "'\\' and ':' are plain name characters on POSIX systems";
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"C:\\roms\\game.z64", "C:\\roms", "game.z64"}, {"C:\\game.z64", "C:\\", "game.z64"},
        {"C:game.z64", "C:", "game.z64"},                 {"\\game.z64", "\\", "game.z64"},
        {"roms/sub\\game.z64", "roms/sub", "game.z64"},   {"game.z64", ".", "game.z64"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitPath(c.path), std::make_pair(std::string(c.folder), std::string(c.name))) << c.path;
    EXPECT_EQ(tableFileName("roms.old\\game"), "roms.old\\game.db");
    EXPECT_EQ(tableFileName("C:\\roms\\game.v64"), "C:\\roms\\game.db");
}

TEST(RenameNoReplace, NeverReplacesAndMovesOnlyTheExpectedFile) {
    ScratchDir dir;
    writeBytes("a", {1});
    writeBytes("b", {2});
    OutputFolder folder(".");
    const FileId a = folder.find("a")->id;
    EXPECT_FALSE(folder.renameNoReplace("a", "b", a));  // taken
    EXPECT_FALSE(folder.renameNoReplace("b", "c", a));  // not the expected file
    EXPECT_TRUE(folder.renameNoReplace("a", "c", a));
    EXPECT_FALSE(fs::exists("a"));
    EXPECT_EQ(readBytes("b"), ByteVector{2});
    EXPECT_EQ(readBytes("c"), ByteVector{1});

    // By path, as the subcommands rename.
    errno = 0;
    EXPECT_FALSE(renameNoReplace("c", "b"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_TRUE(renameNoReplace("c", "d"));
    EXPECT_EQ(readBytes("b"), ByteVector{2});
    EXPECT_EQ(readBytes("d"), ByteVector{1});
}

TEST(UnicodeNames, AnImageAndAnOutputFolderNamedBeyondAscii) {
    ScratchDir dir;
    const std::string image = "ゲーム é.z64";
    const std::string folder = "出力 ü";
    const auto resources = romgen::defaultResources(3, true, 12, 1u << 20);
    writeBytes(toPath(image), romgen::buildRom(resources, {}).image);
    const auto run = test::runProcess(ROMDIG_PATH, {"--batch", "-q", "-o", folder, image}, "");
    EXPECT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_TRUE(fs::exists(toPath(folder + "/ゲーム é.db")));
    for (const auto& r : resources)
        EXPECT_TRUE(fs::exists(toPath(folder + "/" + resourceFileName(r.name)))) << r.name;
}

}  // namespace
}  // namespace romdig
