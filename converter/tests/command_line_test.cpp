/*
 * Tests the command-line front end on real files in a scratch folder. Most tests call
 * runOrderflipCommandLine in-process with captured output and error streams, then check the exit
 * status, the exact line reported for each file, the bytes left on disk and the folder's listing.
 * The cases cover choosing between window and command line, usage errors, every order pair, mixed
 * batches, output files, backups, renaming, non-ASCII names, files that are not images, symbolic
 * links, ownership under root and a nearly full disk. When ORDERFLIP_PATH is defined, a last group
 * runs the built program as a child process: without a display and under a file-size limit.
 */
#include "command_line.h"

#include "closed_folder.h"
#include "image_file.h"
#include "read_only_file.h"
#include "scratch_dir.h"
#include "test_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace orderflip::cli {
namespace {

using namespace orderflip::testing;
namespace fs = std::filesystem;

// The first eight bytes of one image in each order.
const ByteVector z64{0x80, 0x37, 0x12, 0x40, 0x01, 0x02, 0x03, 0x04};
// The z64 bytes with each byte pair swapped.
const ByteVector v64{0x37, 0x80, 0x40, 0x12, 0x02, 0x01, 0x04, 0x03};
// The z64 bytes with each 4-byte word reversed.
const ByteVector n64{0x40, 0x12, 0x37, 0x80, 0x04, 0x03, 0x02, 0x01};

struct Outcome {
    int status;
    std::string out, err;
};

// Both streams are captured whole and returned with the status, so a test can compare them
// exactly.
Outcome run(const std::vector<std::string>& arguments) {
    std::ostringstream out, err;
    const int status = runOrderflipCommandLine(arguments, out, err);
    return {status, out.str(), err.str()};
}

// A final newline adds no empty entry, so one reported line compares equal to a one-element
// vector.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// Sorted because directory iteration has no set order; listings can then be compared as vectors.
std::vector<std::string> filesIn(const ScratchDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Only no arguments, one file, or one file after -- opens the window; any option or a second file
// means the command line, and -- lets a name that starts with a dash be taken as a file.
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
    // A terminal's width, and the rules in words rather than the parser's own.
    for (const std::string& line : lines(help.out)) EXPECT_LE(line.size(), 80u) << line;
    EXPECT_EQ(help.out.find("Needs:"), std::string::npos);
    EXPECT_EQ(help.out.find("Excludes:"), std::string::npos);
    // ROMTOOLS_VERSION is a string literal, joined with the literals around it at compile time.
    EXPECT_EQ(run({"--version"}).out, "orderflip " ROMTOOLS_VERSION "\n");
    EXPECT_EQ(run({"-V"}).status, exitDone);
}

// Each case must end with exitUsage, nothing on standard output and a pointer to the help on the
// error stream; afterwards the image is unchanged and out.z64 was never created.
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

// Nine runs, the same-order pairs included, each on the file written afresh, which is converted in
// place.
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

// Converted and already-right files are reported on standard output, failures on the error stream,
// each in the order given; one failure makes the run exitFailed while the other files are still
// handled.
TEST(CommandLine, MixedBatchConvertsWhatItCanAndSaysWhyNotForTheRest) {
    ScratchDir dir;
    const ByteVector unknown{0x12, 0x34, 0x56, 0x78};
    writeBytes(dir.file("good.v64"), v64);
    writeBytes(dir.file("locked.n64"), n64);
    writeBytes(dir.file("already.z64"), z64);
    writeBytes(dir.file("notes.txt"), unknown);
    writeBytes(dir.file("empty.z64"), {});
    ReadOnlyFile locked(dir.file("locked.n64"));
    // Without a file that really cannot be written, the expected refusal could not be produced.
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
                                     dir.file("notes.txt") + ": not converted: not a ROM image (first bytes 12 34 56 78)",
                                     dir.file("empty.z64") + ": not converted: not a ROM image (empty file)",
                                 }));
    EXPECT_EQ(readBytes(dir.file("good.v64")), z64);
    EXPECT_EQ(readBytes(dir.file("locked.n64")), n64);
    EXPECT_EQ(readBytes(dir.file("already.z64")), z64);
    EXPECT_EQ(readBytes(dir.file("notes.txt")), unknown);
    // No backup, temporary or other new file is left, and missing.z64 was not created.
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"already.z64", "empty.z64", "good.v64", "locked.n64", "notes.txt"}));

    // With only converted or already-right files, the same batch ends with exitDone.
    EXPECT_EQ(run({"--to", "z64", dir.file("good.v64"), dir.file("already.z64")}).status, exitDone);
}

// With -o the image is only read and the result goes to a new file, which must not exist yet.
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
    // Nor written through: a device or a folder stays what it is.
    fs::create_directory(dir.file("folder"));
    // Whatever nullDevice() names exists but is not a regular file, like the folder, so both must
    // be refused.
    for (const std::string& other : {nullDevice(), dir.file("folder")}) {
        result = run({"--to", "n64", "-o", other, image});
        EXPECT_EQ(result.status, exitFailed);
        EXPECT_EQ(result.err, image + ": not converted: " + other + " exists and is not a regular file\n");
    }
    // Both are unchanged: the device is still not a regular file and the folder is still empty.
    EXPECT_FALSE(fs::is_regular_file(nullDevice()));
    EXPECT_TRUE(fs::is_empty(dir.file("folder")));
    fs::remove(dir.file("folder"));
    // Same order with -o makes a plain copy, and the line says so.
    result = run({"--to", "z64", "-o", dir.file("copy.z64"), image});
    EXPECT_EQ(result.out, image + ": already z64, copied to " + dir.file("copy.z64") + "\n");
    EXPECT_EQ(readBytes(dir.file("copy.z64")), z64);
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"copy.z64", "game.n64", "game.z64"}));
}

// --backup keeps the original bytes under the name plus .bak, and --rename gives the converted
// file its new order's extension: .rom for z64 here, .bin for n64 below.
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
    // game.bin is the name the n64 rename would take, so it is already in the way.
    writeBytes(dir.file("game.bin"), {0xAA});
    result = run({"--to", "n64", "--rename", image});
    // The conversion still happened, but the failed rename alone makes the run exitFailed.
    EXPECT_EQ(result.status, exitFailed);
    EXPECT_EQ(result.err, image + ": converted from v64 to n64, but not renamed to " + dir.file("game.bin") +
                              ": file exists\n");
    EXPECT_EQ(readBytes(image), n64);
    EXPECT_EQ(readBytes(dir.file("game.bin")), ByteVector{0xAA});
}

// Names are UTF-8 on every system; on Windows they reach the files as UTF-16.
TEST(CommandLine, NamesWithAccentsAndJapaneseCharacters) {
    ScratchDir dir;
    // Copies the path's UTF-8 bytes from char8_t into a plain std::string, the type the arguments
    // take.
    const auto utf8 = [](const fs::path& path) {
        const std::u8string name = path.u8string();
        return std::string(name.begin(), name.end());
    };
    const fs::path image = dir.path() / fs::path(u8"ゼルダ è.v64");
    // Written through the fs::path itself, so the test's own file creation does not depend on the
    // front end's handling of names.
    std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(v64.data()), std::ssize(v64));
    const Outcome result = run({"--to", "z64", "--backup", "--rename", utf8(image)});
    EXPECT_EQ(result.status, exitDone) << result.err;
    const fs::path renamed = dir.path() / fs::path(u8"ゼルダ è.rom");
    EXPECT_EQ(result.out, utf8(image) + ": converted from v64 to z64, backup in " + utf8(image) + ".bak, renamed to " +
                              utf8(renamed) + "\n");
    std::ifstream in(renamed, std::ios::binary);
    EXPECT_EQ(ByteVector(std::istreambuf_iterator<char>(in), {}), z64);
    EXPECT_TRUE(fs::exists(dir.path() / fs::path(u8"ゼルダ è.v64.bak")));
    // Renamed, so the old name is gone while its backup remains.
    EXPECT_FALSE(fs::exists(image));
}

// Only files that begin with the first word of an image in one of its three
// orders are touched; the first byte alone is shared by archives, scripts and
// text files.
TEST(CommandLine, OnlyRomImagesAreConverted) {
    ScratchDir dir;
    // Each case starts with a first byte shared with one order (0x37, 0x40 or 0x80) but not its
    // whole first word, or has fewer than four bytes; why shows the first four bytes in lowercase
    // hex.
    struct Case {
        const char* name;
        ByteVector bytes;
        const char* why;
    } cases[] = {
        {"archive.7z", {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C}, "first bytes 37 7a bc af"},
        {"run.bat", {'@', 'e', 'c', 'h', 'o'}, "first bytes 40 65 63 68"},
        {"table.csv", {'7', ',', '1', '\n'}, "first bytes 37 2c 31 0a"},
        {"other.bin", {0x80, 0x00, 0x00, 0x00, 0x01}, "first bytes 80 00 00 00"},
        {"short.z64", {0x80, 0x37, 0x12}, "only 3 bytes"},
    };
    std::vector<std::string> arguments{"--to", "n64"};
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        writeBytes(dir.file(c.name), c.bytes);
        arguments.push_back(dir.file(c.name));
        expected.push_back(dir.file(c.name) + ": not converted: not a ROM image (" + c.why + ")");
    }
    // Larger than any cartridge: refused on its length, before anything is read.
    writeBytes(dir.file("huge.z64"), z64);
    // The file is grown to four bytes past largestRom; where that fails the case is left out.
    if (resizeFile(dir.file("huge.z64"), largestRom + 4)) {
        arguments.push_back(dir.file("huge.z64"));
        expected.push_back(dir.file("huge.z64") + ": not converted: not a ROM image (larger than 1 GiB)");
    }
    const Outcome result = run(arguments);
    EXPECT_EQ(result.status, exitFailed);
    // No file is converted or left alone as already right, so standard output stays empty.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(lines(result.err), expected);
    for (const auto& c : cases) EXPECT_EQ(readBytes(dir.file(c.name)), c.bytes) << c.name;
}

// A second run over the same wildcard meets the backups of the first: they are
// left alone, with a note, and the run still succeeds.
TEST(CommandLine, BackupsInTheFileListAreSkipped) {
    ScratchDir dir;
    writeBytes(dir.file("a.v64"), v64);
    writeBytes(dir.file("b.n64"), n64);
    // The first run leaves a.rom and b.rom in z64 beside the backups a.v64.bak and b.n64.bak.
    ASSERT_EQ(run({"--to", "z64", "--backup", "--rename", dir.file("a.v64"), dir.file("b.n64")}).status, exitDone);

    std::vector<std::string> all;
    for (const std::string& name : filesIn(dir)) all.push_back(dir.file(name));
    // all holds a.rom, a.v64.bak, b.n64.bak and b.rom, in that sorted order.
    const Outcome again = run({"--to", "n64", "--backup", all[0], all[1], all[2], all[3]});
    EXPECT_EQ(again.status, exitDone) << again.err;
    EXPECT_EQ(lines(again.out), (std::vector<std::string>{
                                    dir.file("a.rom") + ": converted from z64 to n64, backup in " +
                                        dir.file("a.rom") + ".bak",
                                    dir.file("a.v64.bak") + ": skipped: a backup (.bak), left alone",
                                    dir.file("b.n64.bak") + ": skipped: a backup (.bak), left alone",
                                    dir.file("b.rom") + ": converted from z64 to n64, backup in " +
                                        dir.file("b.rom") + ".bak",
                                }));
    EXPECT_EQ(readBytes(dir.file("a.v64.bak")), v64);
    EXPECT_EQ(readBytes(dir.file("b.n64.bak")), n64);
    // Only the two converted images gain backups; the old backups stay as they were.
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"a.rom", "a.rom.bak", "a.v64.bak", "b.n64.bak", "b.rom",
                                                      "b.rom.bak"}));
}

// The file behind a link is converted; renaming the link would leave that file,
// in its new order, under its old extension.
TEST(CommandLine, RenameThroughASymbolicLinkIsRefused) {
    ScratchDir dir;
    writeBytes(dir.file("game.v64"), v64);
    std::error_code error;
    // The target is relative, so it resolves in the link's own folder.
    fs::create_symlink("game.v64", dir.file("link.v64"), error);
    if (error) GTEST_SKIP() << "no symbolic links here";
    const Outcome result = run({"--to", "z64", "--rename", dir.file("link.v64")});
    EXPECT_EQ(result.status, exitFailed);
    EXPECT_EQ(result.err, dir.file("link.v64") +
                              ": converted from v64 to z64, but not renamed: it is a symbolic link; rename the file "
                              "it points to\n");
    EXPECT_EQ(readBytes(dir.file("game.v64")), z64);
    EXPECT_TRUE(fs::is_symlink(dir.file("link.v64")));
    // The link keeps its name, and no backup or renamed file appears.
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"game.v64", "link.v64"}));
}

// Run as root on another user's image: the backup and the converted image stay
// the user's, and no copy keeps a set-id bit.
TEST(CommandLine, RootKeepsTheOwnerAndDropsSetIdBits) {
    if (!hasPermissionBits()) GTEST_SKIP() << "no owners or permission bits here";
    ScratchDir dir;
    const std::string image = dir.file("game.v64");
    writeBytes(image, v64);
    // Giving a file to another owner needs privilege; without it the test is skipped.
    if (!setOwner(image, 4321, 8765)) GTEST_SKIP() << "not allowed to give files away";
    // 06750 adds set-user-id and set-group-id to rwxr-x---; both copies must end as plain 0750.
    setPermissions(image, 06750);
    const Outcome result = run({"--to", "z64", "--backup", image});
    ASSERT_EQ(result.status, exitDone) << result.err;
    for (const std::string& file : {image, image + ".bak"}) {
        unsigned owner = 0, group = 0;
        ASSERT_TRUE(ownerOf(file, owner, group));
        EXPECT_EQ(owner, 4321u) << file;
        EXPECT_EQ(group, 8765u) << file;
        EXPECT_EQ(permissionsOf(file), 0750u) << file;
    }
}

// Each image replaced in a batch frees its old blocks in the background; the
// next one must not fail for want of that space.
TEST(CommandLine, BatchOnAFullDiskReusesTheSpaceOfEarlierImages) {
    ScratchDir dir;
    const std::string disk = dir.file("disk");
    fs::create_directory(disk);
    constexpr std::size_t imageSize = std::size_t{1} << 20;
    // Eight images and room for one more copy, not two.
    constexpr int count = 8;
    // 9.5 MiB in all: the eight 1 MiB images plus room for one converted copy, not two, so the
    // batch succeeds only when each replaced image's space is back before the next one is written.
    if (!mountSmallDisk(disk, (count + 1) * imageSize + imageSize / 2)) GTEST_SKIP() << "cannot mount a small disk here";
    // Unmounts on any return from the test, a skip or a failed check included.
    const struct Unmount {
        std::string path;
        ~Unmount() { unmountSmallDisk(path); }
    } unmount{disk};
    ByteVector image(imageSize, 0x11);
    // Only the first word marks the image as Doctor V64; the rest is filler.
    std::copy(v64.begin(), v64.end(), image.begin());
    std::vector<std::string> arguments{"--to", "z64"};
    for (int i = 0; i < count; ++i) {
        const std::string name = disk + "/game" + std::to_string(i) + ".v64";
        writeBytes(name, image);
        arguments.push_back(name);
    }
    const Outcome result = run(arguments);
    EXPECT_EQ(result.status, exitDone) << result.err;
    EXPECT_EQ(lines(result.out).size(), std::size_t{count});
    for (int i = 0; i < count; ++i) {
        const ByteVector converted = readBytes(disk + "/game" + std::to_string(i) + ".v64");
        // Only the first eight bytes are compared; the 0x11 filler reads the same in every order.
        EXPECT_TRUE(std::equal(z64.begin(), z64.end(), converted.begin())) << i;
    }
}

#ifdef ORDERFLIP_PATH
// The installed program converts with no display and no toolkit settings at all.
TEST(Program, ConvertsWithoutADisplay) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows always has a desktop";
#endif
    ScratchDir dir;
    const std::string image = dir.file("game.v64");
    writeBytes(image, v64);
    const ProgramRun result = runProgram(ORDERFLIP_PATH, {"--to", "n64", image});
    // Status 0 and the same report line as the in-process runs.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, image + ": converted from v64 to n64\n");
    EXPECT_EQ(readBytes(image), n64);
}

// Without a display the window cannot open: one line says what to do instead.
TEST(Program, WindowWithoutADisplayExplainsAndFails) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows always has a desktop to open the window on";
#endif
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"game.v64"}}) {
        const ProgramRun result = runProgram(ORDERFLIP_PATH, arguments);
        // Status 2 and nothing on standard output, both with no arguments and with one file, the
        // two cases that would open the window.
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "orderflip: no display; use orderflip --to to convert from the command line\n");
        EXPECT_EQ(result.out, "");
    }
}

// Under a file-size limit a write fails like any other, with SIGXFSZ at its
// default: a line, status 1, the image whole, nothing left behind. In a folder
// that takes no new file the image is written in place, and put back.
TEST(Program, FileSizeLimitFailsTheWriteAndKeepsTheImage) {
    if (!canLimitFileSize()) GTEST_SKIP() << "no file-size limit here";
    // Each pass gets a fresh scratch folder; the closed pass is skipped where the folder cannot be
    // closed.
    for (bool closedFolder : {false, true}) {
        ScratchDir dir;
        const std::string image = dir.file("game.v64");
        ByteVector bytes(4096, 0x5A);
        std::copy(v64.begin(), v64.end(), bytes.begin());
        writeBytes(image, bytes);
        std::unique_ptr<ClosedFolder> closed;
        // Closed only after the image is written, since a closed folder would refuse to create it.
        if (closedFolder) closed = std::make_unique<ClosedFolder>(dir.path().string());
        if (closed && !closed->closed()) continue;
        // The last argument sets the child's file-size limit, low enough that writing the
        // 4096-byte image fails, as the expected message shows.
        const ProgramRun result = runProgram(ORDERFLIP_PATH, {"--to", "z64", image}, 1024);
        // A signal of 0 means the child ended by exiting, not killed by SIGXFSZ.
        EXPECT_EQ(result.signal, 0) << "killed by a signal";
        EXPECT_EQ(result.status, 1) << closedFolder;
        EXPECT_NE(result.err.find(image + ": not converted: cannot write it: file too large"), std::string::npos)
            << result.err;
        EXPECT_EQ(readBytes(image), bytes) << closedFolder;
        // No temporary copy remains, in either pass.
        EXPECT_EQ(filesIn(dir), std::vector<std::string>{"game.v64"});
    }
}
#endif

}  // namespace
}  // namespace orderflip::cli
