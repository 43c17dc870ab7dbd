/*
 * Tests the conversion engine's free functions: detectByteOrder, swapRom, renameRom, withExtension
 * and convertImage, with FakeView recording every label, caption, question, busy change and
 * progress value. LoadedImage writes an image to a scratch folder and runs detection on it as
 * loading does, so each swap starts from a RomState that matches the file. Failures are made on
 * the real file system: files removed or replaced by folders, writes cut off by FileSizeLimit, a
 * folder closed to new files, a sparse huge file and kill signals. Limited and killed runs go
 * through runInChild, and the checks then read the folder for whole files and leftovers.
 */
#include "engine.h"

#include "closed_folder.h"
#include "fake_view.h"
#include "fsize_limit.h"
#include "scratch_dir.h"
#include "test_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace orderflip {
namespace {

using namespace orderflip::testing;
namespace fs = std::filesystem;

// The first two words of an image in each order, and a partial group of 2 bytes.
const ByteVector bigEndianImage{0x80, 0x37, 0x12, 0x40, 0x00, 0x00, 0x00, 0x0F, 0xAA, 0xBB};
// Little endian reverses each 4-byte word of the big-endian image: 80 37 12 40 becomes 40 12 37
// 80, while the 2-byte tail AA BB stays as it is.
const ByteVector littleEndianImage{0x40, 0x12, 0x37, 0x80, 0x0F, 0x00, 0x00, 0x00, 0xAA, 0xBB};
// Doctor V64 swaps each byte pair, including the 2-byte tail, which becomes BB AA.
const ByteVector doctorV64Image{0x37, 0x80, 0x40, 0x12, 0x00, 0x00, 0x0F, 0x00, 0xBB, 0xAA};

// Any other order, None included, maps to the big-endian image.
const ByteVector& imageIn(ByteOrder order) {
    switch (order) {
    case ByteOrder::LittleEndian: return littleEndianImage;
    case ByteOrder::DoctorV64: return doctorV64Image;
    default: return bigEndianImage;
    }
}

// An image on disk, loaded by detection as the window would.
struct LoadedImage {
    ScratchDir dir;
    RomState rom;
    FakeView view;

    // Detection must succeed and set the loaded order; the labels it showed are cleared so a test
    // sees only what its own swap shows.
    LoadedImage(const std::string& name, const ByteVector& bytes) {
        writeBytes(dir.file(name), bytes);
        rom.romPath = dir.file(name);
        rom.romTitle = name;
        EXPECT_TRUE(detectByteOrder(rom, view));
        view.shownOrders.clear();
    }
    ByteVector bytes(const std::string& name) const { return readBytes(dir.file(name)); }
    bool exists(const std::string& name) const { return fs::exists(dir.file(name)); }
};

// Detection runs from a stored Doctor V64 order, so each case also shows the old order being
// replaced. A single 80 byte is enough for big endian, while 12 40 80 37 and an empty file both
// give None.
TEST(DetectByteOrder, EachFirstByteAndEmptyFile) {
    struct Case {
        ByteVector bytes;
        ByteOrder order;
    } cases[] = {
        {{0x80, 0x37, 0x12, 0x40}, ByteOrder::BigEndian},
        {{0x40, 0x12, 0x37, 0x80}, ByteOrder::LittleEndian},
        {{0x37, 0x80, 0x40, 0x12}, ByteOrder::DoctorV64},
        {{0x12, 0x40, 0x80, 0x37}, ByteOrder::None},
        {{0x80}, ByteOrder::BigEndian},  // shorter than a word
        {{}, ByteOrder::None},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        writeBytes(dir.file("game.z64"), c.bytes);
        // Fields in order are path, title, loaded flag and current order.
        RomState rom{dir.file("game.z64"), "game.z64", false, ByteOrder::DoctorV64};
        FakeView view;
        EXPECT_TRUE(detectByteOrder(rom, view));
        EXPECT_EQ(rom.currentOrder, c.order);  // None replaces an earlier known order
        EXPECT_TRUE(rom.romLoaded);
        EXPECT_EQ(view.shownOrders, std::vector<ByteOrder>{c.order});
        EXPECT_TRUE(view.messages.empty());
    }
}

// A folder, a missing file and a path through a regular file all fail to read. The state stays
// unloaded with its old order, no label is shown and one message is reported.
TEST(DetectByteOrder, UnreadableFileIsNotLoaded) {
    ScratchDir dir;
    fs::create_directory(dir.file("folder.v64"));
    writeBytes(dir.file("plain"), {1});
    for (const char* name : {"folder.v64", "vanished.v64", "plain/game.v64"}) {
        RomState rom{dir.file(name), "game.v64", false, ByteOrder::BigEndian};
        FakeView view;
        EXPECT_FALSE(detectByteOrder(rom, view)) << name;
        EXPECT_FALSE(rom.romLoaded);
        EXPECT_EQ(rom.currentOrder, ByteOrder::BigEndian);
        EXPECT_TRUE(view.shownOrders.empty());
        ASSERT_EQ(view.messages.size(), 1u);
        EXPECT_NE(view.messages[0].find("Impossibile leggere la ROM"), std::string::npos) << view.messages[0];
    }
}

// Six conversions, one for each ordered pair of distinct orders, each declining both the backup
// and the rename.
TEST(SwapRom, EveryPairConvertsTheFileInPlace) {
    const ByteOrder orders[] = {ByteOrder::BigEndian, ByteOrder::LittleEndian, ByteOrder::DoctorV64};
    for (ByteOrder from : orders) {
        for (ByteOrder to : orders) {
            if (from == to) continue;
            LoadedImage image("game.z64", imageIn(from));
            image.view.target = to;
            image.view.answers = {false, false};
            swapRom(image.rom, image.view);

            EXPECT_EQ(image.bytes("game.z64"), imageIn(to)) << int(from) << " -> " << int(to);
            EXPECT_EQ(image.rom.currentOrder, to);
            EXPECT_EQ(image.view.shownOrders, std::vector<ByteOrder>{to});
            EXPECT_EQ(image.view.questions, (std::vector<std::string>{std::string(backupQuestion),
                                                                      std::string(finalQuestion)}));
            // Busy while reading, and while writing; not during either question.
            EXPECT_EQ(image.view.busyCalls, (std::vector<bool>{true, false, true, false}));
            // The bar always runs from 0 to 1000, whatever the image size.
            EXPECT_EQ(image.view.ranges, (std::vector<std::pair<int, int>>{{0, 1000}}));
            // The bar follows the work up to full, then goes back to 0 after the final question.
            const auto& progress = image.view.progress;
            ASSERT_GE(progress.size(), 3u);
            // The last value is left out because it is the reset to 0 after the final question.
            EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end() - 1));
            EXPECT_EQ(progress.end()[-2], 1000);
            EXPECT_EQ(progress.back(), 0);
            EXPECT_FALSE(image.exists("game.z64.bak"));
            EXPECT_TRUE(image.view.messages.empty());
        }
    }
}

// A None image is read as big endian, so to Doctor V64 each pair swaps: 1 2 3 4 5 6 7 becomes 2 1
// 4 3 6 5 7, and the odd last byte stays.
TEST(SwapRom, UnknownOrderIsTreatedAsBigEndian) {
    const ByteVector odd{1, 2, 3, 4, 5, 6, 7};
    LoadedImage image("odd.bin", odd);
    ASSERT_EQ(image.rom.currentOrder, ByteOrder::None);
    image.view.target = ByteOrder::DoctorV64;
    image.view.answers = {false, false};
    swapRom(image.rom, image.view);
    EXPECT_EQ(image.bytes("odd.bin"), (ByteVector{2, 1, 4, 3, 6, 5, 7}));
    EXPECT_EQ(image.rom.currentOrder, ByteOrder::DoctorV64);
}

// Target equal to the current order: only the backup question is asked. Yes overwrites the 40-byte
// old backup with the image; no leaves it. The image is never rewritten and no label changes.
TEST(SwapRom, SameOrderWritesNothingButTheBackup) {
    for (bool backup : {false, true}) {
        LoadedImage image("game.v64", doctorV64Image);
        writeBytes(image.dir.file("game.v64.bak"), ByteVector(40, 0xFF));  // an old backup
        image.view.target = ByteOrder::DoctorV64;
        image.view.answers = {backup};
        swapRom(image.rom, image.view);

        EXPECT_EQ(image.bytes("game.v64"), doctorV64Image);
        EXPECT_EQ(image.bytes("game.v64.bak"), backup ? doctorV64Image : ByteVector(40, 0xFF));
        EXPECT_EQ(image.view.questions.size(), 1u) << "no final question";
        EXPECT_EQ(image.view.busyCalls, (std::vector<bool>{true, false, true, false}));
        EXPECT_EQ(image.view.progress.back(), 0);
        EXPECT_TRUE(image.view.shownOrders.empty());
    }
}

// All four answer pairs. The rename picks the target's extension, the backup is named from the
// full old name plus .bak, and the caption changes only when renamed.
TEST(SwapRom, EveryAnswerToTheTwoQuestions) {
    struct Case {
        bool backup, rename;
        const char* finalName;
    } cases[] = {
        {false, false, "game.v64"},
        {false, true, "game.rom"},
        {true, false, "game.v64"},
        {true, true, "game.rom"},
    };
    for (const auto& c : cases) {
        LoadedImage image("game.v64", doctorV64Image);
        image.view.target = ByteOrder::BigEndian;
        image.view.answers = {c.backup, c.rename};
        swapRom(image.rom, image.view);

        EXPECT_EQ(image.bytes(c.finalName), bigEndianImage) << c.finalName;
        EXPECT_EQ(image.exists("game.v64"), !c.rename);
        // The backup keeps the image's full name and its bytes as they were read.
        EXPECT_EQ(image.exists("game.v64.bak"), c.backup);
        if (c.backup) {
            EXPECT_EQ(image.bytes("game.v64.bak"), doctorV64Image);
        }
        EXPECT_EQ(image.rom.romTitle, c.finalName);
        EXPECT_EQ(image.rom.romPath, image.dir.file(c.finalName));
        EXPECT_EQ(image.view.captions,
                  c.rename ? std::vector<std::string>{"Orderflip - game.rom"} : std::vector<std::string>{});
        EXPECT_EQ(image.view.progress.back(), 0);
        EXPECT_FALSE(image.view.unansweredQuestion);
    }
}

// With no target the swap stops before any busy span, question or write, and only asks for a
// target.
TEST(SwapRom, NoTargetAsksNothingAndWritesNothing) {
    LoadedImage image("mystery.bin", {1, 2, 3, 4});
    image.view.target = ByteOrder::None;
    swapRom(image.rom, image.view);
    EXPECT_TRUE(image.view.questions.empty());
    EXPECT_EQ(image.view.messages, std::vector<std::string>{std::string(pickTargetMessage)});
    EXPECT_EQ(image.bytes("mystery.bin"), (ByteVector{1, 2, 3, 4}));
    EXPECT_FALSE(image.exists("mystery.bin.bak"));
    EXPECT_TRUE(image.view.busyCalls.empty());
}

// Only the last dot of the file name counts: a dot in a folder name is ignored, a name with no dot
// gets the extension appended, and .v64 alone becomes .rom.
TEST(WithExtension, ReplacesFromTheLastDotOfTheName) {
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"/roms/game.v64", "/roms/game.rom"},     {"/roms/game.n64", "/roms/game.rom"},
        {"/roms/game", "/roms/game.rom"},         {"/ro.ms/game", "/ro.ms/game.rom"},
        {"/roms/game.tar.z64", "/roms/game.tar.rom"}, {"game.longext", "game.rom"},
        {"/roms/.v64", "/roms/.rom"},
    };
    for (const auto& c : cases) EXPECT_EQ(withExtension(c.path, ".rom"), c.expected) << c.path;
}

// Big endian takes .rom, little endian .bin and Doctor V64 .v64. Renaming to the name the image
// already has still succeeds and updates title and caption.
TEST(RenameRom, NewNameForEachTargetAndASecondSwapAfterIt) {
    struct Case {
        ByteOrder target;
        const char* name;
    } cases[] = {
        {ByteOrder::BigEndian, "game.rom"},
        {ByteOrder::LittleEndian, "game.bin"},
        {ByteOrder::DoctorV64, "game.v64"},  // already its name: nothing to move
    };
    for (const auto& c : cases) {
        LoadedImage image("game.v64", doctorV64Image);
        EXPECT_TRUE(renameRom(image.rom, c.target, image.view));
        EXPECT_TRUE(image.exists(c.name));
        EXPECT_EQ(image.rom.romTitle, c.name);
        EXPECT_EQ(image.view.captions.back(), std::string("Orderflip - ") + c.name);
        EXPECT_TRUE(image.view.messages.empty());
    }

    // The state follows the file, so the next swap opens the new name.
    LoadedImage image("game", doctorV64Image);
    image.view.target = ByteOrder::BigEndian;
    image.view.answers = {false, true};
    swapRom(image.rom, image.view);
    ASSERT_TRUE(image.exists("game.rom"));
    image.view.target = ByteOrder::LittleEndian;
    image.view.answers = {false, true};
    swapRom(image.rom, image.view);
    EXPECT_TRUE(image.view.messages.empty());
    EXPECT_EQ(image.bytes("game.bin"), littleEndianImage);
    EXPECT_FALSE(image.exists("game.rom"));
    EXPECT_EQ(image.view.captions, (std::vector<std::string>{"Orderflip - game.rom", "Orderflip - game.bin"}));
}

// game.rom already exists, so the conversion goes ahead in place but the rename is refused. The
// other file keeps its single byte, title and caption stay, and one message explains why.
TEST(RenameRom, ExistingNameIsNeverReplaced) {
    LoadedImage image("game.v64", doctorV64Image);
    writeBytes(image.dir.file("game.rom"), {0xEE});
    image.view.target = ByteOrder::BigEndian;
    image.view.answers = {false, true};
    swapRom(image.rom, image.view);

    EXPECT_EQ(image.bytes("game.v64"), bigEndianImage);
    EXPECT_EQ(image.bytes("game.rom"), ByteVector{0xEE});
    EXPECT_EQ(image.rom.romTitle, "game.v64");
    EXPECT_TRUE(image.view.captions.empty());
    ASSERT_EQ(image.view.messages.size(), 1u);
    EXPECT_NE(image.view.messages[0].find("Impossibile rinominare"), std::string::npos);
    EXPECT_NE(image.view.messages[0].find("esiste già"), std::string::npos);
    EXPECT_EQ(image.view.progress.back(), 0);

    // The image still answers to its old name.
    image.view.target = ByteOrder::DoctorV64;
    // Converting back under the old name proves the state still points at game.v64.
    image.view.answers = {false, false};
    swapRom(image.rom, image.view);
    EXPECT_EQ(image.bytes("game.v64"), doctorV64Image);
}

// The image is removed, or replaced by a folder, between loading and swapping. The read fails
// inside one busy span, before any question, and the message carries a reason specific to the
// case.
TEST(SwapRom, ImageThatCannotBeOpenedChangesNothing) {
    struct Case {
        const char* what;
        // Captureless lambdas in the table convert to this plain function pointer.
        void (*spoil)(const LoadedImage&);
        const char* reason;
    } cases[] = {
        {"vanished", [](const LoadedImage& i) { fs::remove(i.dir.file("game.v64")); }, "non esiste"},
        {"replaced by a folder",
         [](const LoadedImage& i) {
             fs::remove(i.dir.file("game.v64"));
             fs::create_directory(i.dir.file("game.v64"));
         },
         "cartella"},
    };
    for (const auto& c : cases) {
        LoadedImage image("game.v64", doctorV64Image);
        c.spoil(image);
        image.view.target = ByteOrder::BigEndian;
        swapRom(image.rom, image.view);
        EXPECT_TRUE(image.view.questions.empty()) << c.what;
        EXPECT_EQ(image.view.busyCalls, (std::vector<bool>{true, false}));
        EXPECT_EQ(image.rom.currentOrder, ByteOrder::DoctorV64);
        ASSERT_EQ(image.view.messages.size(), 1u);
        EXPECT_NE(image.view.messages[0].find("Impossibile aprire la ROM"), std::string::npos);
        EXPECT_NE(image.view.messages[0].find(c.reason), std::string::npos) << image.view.messages[0];
        EXPECT_FALSE(image.exists("game.v64.bak"));
    }
}

// A 1 TiB sparse file is refused before any question; the unchanged size shows nothing was
// truncated or rewritten.
TEST(SwapRom, ImageTooLargeForMemoryChangesNothing) {
    LoadedImage image("huge.z64", bigEndianImage);
    if (!resizeFile(image.dir.file("huge.z64"), std::uint64_t{1} << 40))  // sparse, 1 TiB
        GTEST_SKIP() << "no 1 TiB sparse file here";
    image.view.target = ByteOrder::LittleEndian;
    swapRom(image.rom, image.view);
    ASSERT_EQ(image.view.messages.size(), 1u);
    EXPECT_NE(image.view.messages[0].find("troppo grande"), std::string::npos);
    EXPECT_TRUE(image.view.questions.empty());
    EXPECT_EQ(fs::file_size(image.dir.file("huge.z64")), std::uintmax_t{1} << 40);
}

// The names in the image's folder: a temporary file left behind shows up here.
std::vector<std::string> listing(const LoadedImage& image) {
    std::vector<std::string> names;
    // Sorted so the names can be compared with a fixed list regardless of directory order.
    for (const auto& entry : fs::directory_iterator(image.dir.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Either writes are cut short by FileSizeLimit or a folder sits where the backup goes. The image
// and its stored order stay as they were, an old backup stays intact, no partial file remains, and
// the rename question is never reached.
TEST(SwapRom, BackupThatCannotBeWrittenKeepsTheOldOneAndConvertsNothing) {
    struct Case {
        const char* what;
        bool oldBackup;
        bool folder;  // a folder where the backup should go
    } cases[] = {{"no room, old backup", true, false}, {"no room", false, false}, {"folder", false, true}};
    for (const auto& c : cases) {
        // Where writes cannot be made to fail, the folder case still runs.
        if (!c.folder && !canLimitFileSize()) continue;
        LoadedImage image("game.v64", doctorV64Image);
        const ByteVector old(40, 0xFF);
        if (c.oldBackup) writeBytes(image.dir.file("game.v64.bak"), old);
        if (c.folder) fs::create_directory(image.dir.file("game.v64.bak"));
        image.view.target = ByteOrder::BigEndian;
        image.view.answers = {true, true};
        runInChild([&] {
            {
                // Room for nothing but the image as it is.
                std::unique_ptr<FileSizeLimit> limit;
                if (!c.folder) limit = std::make_unique<FileSizeLimit>(4);
                // The inner block ends the limit before the checks read files back.
                swapRom(image.rom, image.view);
            }

            EXPECT_EQ(image.bytes("game.v64"), doctorV64Image) << c.what;
            if (c.oldBackup) {
                EXPECT_EQ(image.bytes("game.v64.bak"), old);
            }
            EXPECT_EQ(image.exists("game.v64.bak"), c.oldBackup || c.folder);
            EXPECT_EQ(listing(image).size(), c.oldBackup || c.folder ? 2u : 1u) << "nothing left behind";
            EXPECT_EQ(image.view.questions.size(), 1u);
            EXPECT_EQ(image.rom.currentOrder, ByteOrder::DoctorV64);
            ASSERT_EQ(image.view.messages.size(), 1u);
            const std::string& message = image.view.messages[0];
            EXPECT_NE(message.find("Impossibile scrivere il file di backup"), std::string::npos) << message;
            EXPECT_NE(message.find("non è stata modificata"), std::string::npos);
            // The sentence about the earlier backup appears exactly when one existed.
            EXPECT_EQ(message.find("Il backup che c'era già è rimasto com'era.") != std::string::npos, c.oldBackup)
                << message;
        });
    }
}

// Each run, with and without backup, ends with every byte of the image in its old order, no
// leftover files, no final question and the label unchanged.
TEST(SwapRom, FailedWriteBackLeavesTheWholeImageInItsOldOrder) {
    if (!canLimitFileSize()) GTEST_SKIP() << "no way to make writes fail here";
    for (bool backup : {true, false}) {
        LoadedImage image("game.v64", doctorV64Image);
        image.view.target = ByteOrder::BigEndian;
        image.view.answers = {backup, true};
        runInChild([&] {
            // Once converting starts (after any backup) the disk is full.
            std::unique_ptr<FileSizeLimit> limit;
            // Installs the limit once, at the first progress report from 500 up to but not
            // including 1000; the null check keeps later reports from replacing it.
            image.view.onProgress = [&](int position) {
                if (position >= 500 && position < 1000 && !limit) limit = std::make_unique<FileSizeLimit>(4);
            };
            swapRom(image.rom, image.view);
            // Lifts the limit before reading the results.
            limit.reset();

            EXPECT_EQ(image.bytes("game.v64"), doctorV64Image) << "every byte as it was";
            ASSERT_EQ(image.view.messages.size(), 1u);
            const std::string& message = image.view.messages[0];
            EXPECT_NE(message.find("Scrittura della ROM"), std::string::npos) << message;
            EXPECT_NE(message.find("La ROM non è stata modificata."), std::string::npos) << message;
            if (backup) {
                EXPECT_EQ(image.bytes("game.v64.bak"), doctorV64Image);
            }
            EXPECT_EQ(listing(image).size(), backup ? 2u : 1u) << "nothing left behind";
            EXPECT_EQ(image.view.questions.size(), 1u) << "no final question after a failure";
            EXPECT_TRUE(image.view.shownOrders.empty()) << "the label keeps the order the file is in";
            EXPECT_EQ(image.rom.currentOrder, ByteOrder::DoctorV64);
            EXPECT_EQ(image.view.progress.back(), 0);

            // So the next swap starts from the right order.
            image.view.messages.clear();
            image.view.onProgress = {};
            image.view.answers = {false, false};
            swapRom(image.rom, image.view);
            EXPECT_TRUE(image.view.messages.empty());
            EXPECT_EQ(image.bytes("game.v64"), bigEndianImage);
        });
    }
}

#ifdef SIGKILL
// Without SIGKILL the value is only there to compile, since the test skips where file size cannot
// be limited.
constexpr int killSignal = SIGKILL;
#else
constexpr int killSignal = SIGTERM;  // no kill signal, and the test is skipped there
#endif

// Killed at any point of a swap with a backup, no file under a final name is cut
// short: the image is whole in its old or its new order, the backup whole or not
// there; only a temporary file may stay. A swap after it ends as one would have.
TEST(SwapRom, KilledAtAnyPointLeavesNoCutShortFile) {
    // The skip message calls this check the way to tell whether a child process can be signalled.
    if (!canLimitFileSize()) GTEST_SKIP() << "no signals to a child process here";
    // Over one of the writer's 8 MB steps, so that some kills fall inside a write.
    ByteVector old((std::size_t{9} << 20) + 6);
    // Over 9 MiB plus 6 bytes, so the length leaves a 2-byte partial group. The bytes depend on
    // each index, and the first four are then set to the Doctor V64 header so detection sees that
    // order.
    for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<std::uint8_t>(i * 2654435761u >> 11);
    std::copy(doctorV64Image.begin(), doctorV64Image.begin() + 4, old.begin());
    ByteVector converted = old;
    // The expected result, converted in memory once with the same routine.
    convertImage(converted.data(), converted.size(), ByteOrder::DoctorV64, ByteOrder::BigEndian);

    // Backup yes, rename no; every progress report calls onStep, which is where a kill can be
    // raised.
    const auto swapWithBackup = [](LoadedImage& image, const std::function<void()>& onStep) {
        image.view.target = ByteOrder::BigEndian;
        image.view.answers = {true, false};
        image.view.onProgress = [&](int) { onStep(); };
        swapRom(image.rom, image.view);
    };
    // A first full run counts the progress reports, so every later run can be killed at each one
    // in turn.
    int steps = 0;
    {
        LoadedImage image("game.v64", old);
        swapWithBackup(image, [&] { ++steps; });
    }
    ASSERT_GT(steps, 4);
    for (int kill = 1; kill <= steps; ++kill) {
        LoadedImage image("game.v64", old);
        runInChild(
            [&] {
                int step = 0;
                swapWithBackup(image, [&] {
                    // The child kills itself at the chosen report, and runInChild is told to
                    // expect that signal.
                    if (++step == kill) std::raise(killSignal);
                });
            },
            killSignal);
        for (const std::string& name : listing(image)) {
            // Only temporary files with this prefix may remain; every other name must be the image
            // or its backup.
            if (name.starts_with(".orderflip-")) continue;
            const ByteVector bytes = image.bytes(name);
            if (name == "game.v64") {
                EXPECT_TRUE(bytes == old || bytes == converted) << "killed at step " << kill;
            } else {
                EXPECT_EQ(name, "game.v64.bak");
                EXPECT_TRUE(bytes == old) << "backup cut short at step " << kill;
            }
        }
        // A fresh load and swap must reach the converted bytes from either surviving state; an
        // already converted image takes the same-order path, which writes nothing.
        RomState rom{image.dir.file("game.v64"), "game.v64", false, ByteOrder::None};
        FakeView view;
        ASSERT_TRUE(detectByteOrder(rom, view));
        view.target = ByteOrder::BigEndian;
        view.answers = {false, false};
        swapRom(rom, view);
        EXPECT_EQ(image.bytes("game.v64"), converted) << "after a kill at step " << kill;
    }
}

TEST(SwapRom, FolderThatTakesNoNewFileIsWrittenInPlace) {
    LoadedImage image("game.v64", doctorV64Image);
    // While the folder is closed no new file can be made in it, so the swap must rewrite the image
    // in place.
    ClosedFolder closed(image.dir.path().string());
    if (!closed.closed()) GTEST_SKIP() << "no way to close a folder here";
    image.view.target = ByteOrder::LittleEndian;
    image.view.answers = {false, false};
    swapRom(image.rom, image.view);
    EXPECT_TRUE(image.view.messages.empty());
    EXPECT_EQ(image.bytes("game.v64"), littleEndianImage);

    // A failure half way is undone, and the message says so.
    image.view.target = ByteOrder::BigEndian;
    image.view.answers = {false, false};
    runInChild([&] {
        {
            // A limit of 5 bytes lets the in-place write fail part way; the engine restores the
            // old bytes and keeps little endian as the order.
            FileSizeLimit limit(5);
            swapRom(image.rom, image.view);
        }
        ASSERT_EQ(image.view.messages.size(), 1u);
        EXPECT_NE(
            image.view.messages[0].find("scritta sul posto e poi riportata com'era. La ROM non è stata modificata."),
            std::string::npos)
            << image.view.messages[0];
        EXPECT_EQ(image.rom.currentOrder, ByteOrder::LittleEndian);
    });
    // Checked again after the child returns, from the file on disk.
    EXPECT_EQ(image.bytes("game.v64"), littleEndianImage);
}

TEST(SwapRom, FileReplacedSinceLoadingOrWhileAskingIsLeftAlone) {
    // Loaded as Doctor V64, then another program puts a big-endian image in its place.
    {
        // Overwritten with big-endian bytes after loading as Doctor V64, the swap stops before any
        // question or backup and reports the order it now finds.
        LoadedImage image("game.v64", doctorV64Image);
        writeBytes(image.dir.file("game.v64"), bigEndianImage);
        image.view.target = ByteOrder::LittleEndian;
        image.view.answers = {true, true};
        swapRom(image.rom, image.view);
        EXPECT_EQ(image.bytes("game.v64"), bigEndianImage);
        EXPECT_TRUE(image.view.questions.empty());
        EXPECT_FALSE(image.exists("game.v64.bak"));
        ASSERT_EQ(image.view.messages.size(), 1u);
        EXPECT_NE(image.view.messages[0].find("è cambiata dopo il caricamento: ora risulta in Big Endian [ A B C D ]."),
                  std::string::npos)
            << image.view.messages[0];
        EXPECT_EQ(image.rom.currentOrder, ByteOrder::DoctorV64);
    }
    // Replaced by a file in the same order while the backup question is up.
    {
        LoadedImage image("game.v64", doctorV64Image);
        ByteVector other = doctorV64Image;
        // Same header, one different last byte: detection still sees Doctor V64, so only a check
        // of the content can notice the change.
        other.back() = 0x55;
        // Runs at each question; the first one swaps the file under the image's name by a rename.
        image.view.onQuestion = [&](std::string_view) {
            writeBytes(image.dir.file("other"), other);
            fs::rename(image.dir.file("other"), image.dir.file("game.v64"));
        };
        image.view.target = ByteOrder::BigEndian;
        image.view.answers = {false, true};
        swapRom(image.rom, image.view);
        EXPECT_EQ(image.bytes("game.v64"), other);
        ASSERT_EQ(image.view.messages.size(), 1u);
        EXPECT_NE(image.view.messages[0].find("cambiato da un altro programma. La ROM non è stata modificata."),
                  std::string::npos)
            << image.view.messages[0];
        // Nothing written and no temporary file left: the folder holds only the replaced image.
        EXPECT_EQ(listing(image), std::vector<std::string>{"game.v64"});
    }
}

}  // namespace
}  // namespace orderflip
