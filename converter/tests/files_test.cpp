/*
 * Runs the low-level file helpers against real files in a scratch folder. The helpers covered read
 * an image's first byte, open it for update with its length, read it whole only while that length
 * still holds, move it without replacing, and give the Italian text for an error. Failures are
 * expected as return codes, either an errno value or the program's own notRegularFile and
 * fileChanged. Output arguments are expected to stay empty when a call fails.
 */
#include "files.h"

#include "failure_text.h"
#include "fsize_limit.h"
#include "scratch_dir.h"
#include "test_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace orderflip {
namespace {

using namespace orderflip::testing;
namespace fs = std::filesystem;

TEST(ReadFirstByte, ReadableAndUnreadablePaths) {
    ScratchDir dir;
    // plain is a regular file, so the path plain/child.v64 below fails with ENOTDIR rather than
    // ENOENT.
    writeBytes(dir.file("image.v64"), {0x37, 0x80});
    writeBytes(dir.file("empty.z64"), {});
    writeBytes(dir.file("plain"), {1});
    fs::create_directory(dir.file("folder.v64"));

    const FirstByte good = readFirstByte(dir.file("image.v64"));
    EXPECT_EQ(good.error, 0);
    EXPECT_EQ(good.value, std::optional<std::uint8_t>(0x37));
    // An empty file is not an error: error stays 0 and value is empty, so callers must tell "no
    // byte" apart from "could not read".
    const FirstByte empty = readFirstByte(dir.file("empty.z64"));
    EXPECT_EQ(empty.error, 0);
    EXPECT_FALSE(empty.value);

    struct Case {
        const char* name;
        int error;
    } failures[] = {
        {"folder.v64", EISDIR},
        {"vanished.v64", ENOENT},
        {"plain/child.v64", ENOTDIR},
    };
    for (const auto& c : failures) {
        const FirstByte result = readFirstByte(dir.file(c.name));
        EXPECT_EQ(result.error, c.error) << c.name;
        EXPECT_FALSE(result.value) << c.name;
    }
}

TEST(OpenForUpdate, GivesTheLengthAndRefusesWhatIsNoImage) {
    ScratchDir dir;
    // Eleven bytes of value 7, so the reported size must be 11.
    writeBytes(dir.file("image.z64"), ByteVector(11, 7));
    fs::create_directory(dir.file("folder.z64"));
    FileHandle file;
    std::uint64_t size = 0;
    EXPECT_EQ(openForUpdate(dir.file("image.z64"), file, size), 0);
    EXPECT_EQ(size, 11u);
    EXPECT_TRUE(file.isOpen());

    FileHandle other;
    EXPECT_EQ(openForUpdate(dir.file("folder.z64"), other, size), EISDIR);
    EXPECT_EQ(openForUpdate(dir.file("missing.z64"), other, size), ENOENT);
    // The null device is not a regular file, so the program's own code notRegularFile comes back
    // instead of an errno.
    EXPECT_EQ(openForUpdate(nullDevice(), other, size), notRegularFile);
    // other stays closed after every refused open, whether the refusal was an errno or
    // notRegularFile.
    EXPECT_FALSE(other.isOpen());
}

TEST(ReadWhole, RefusesAFileThatChangedLengthSinceOpened) {
    ScratchDir dir;
    const ByteVector bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    writeBytes(dir.file("image.z64"), bytes);
    writeBytes(dir.file("empty.z64"), {});
    struct Case {
        const char* name;
        std::size_t lengthAtOpen;
        int error;
    } cases[] = {
        {"image.z64", 11, 0},
        {"image.z64", 12, fileChanged},  // shrank
        {"image.z64", 8, fileChanged},   // grew: the rest would stay unconverted
        {"image.z64", 0, fileChanged},
        {"empty.z64", 0, 0},
    };
    for (const auto& c : cases) {
        FileHandle file;
        std::uint64_t size = 0;
        ASSERT_EQ(openForUpdate(dir.file(c.name), file, size), 0);
        // A guard byte of 0xEE just past the requested length shows whether the read went beyond
        // it.
        ByteVector data(c.lengthAtOpen + 1, 0xEE);
        // lengthAtOpen plays the size seen at open; with 11 bytes on disk, a request for 11
        // succeeds, while 12, 8 or 0 must give fileChanged.
        EXPECT_EQ(readWhole(file.get(), data.data(), c.lengthAtOpen), c.error) << c.name << " " << c.lengthAtOpen;
        EXPECT_EQ(data.back(), 0xEE) << "nothing read past the length";
        if (c.error == 0) {
            EXPECT_TRUE(std::equal(data.begin(), data.end() - 1, bytes.begin()));
        }
    }
}

TEST(RenameNoReplace, MovesButNeverReplaces) {
    using Move = int (*)(const std::string&, const std::string&);
    // Both movers must behave the same: move to a free name, refuse an existing target with EEXIST
    // and a missing source with ENOENT.
    for (Move move : {Move(renameNoReplace), Move(linkThenUnlink)}) {
        ScratchDir dir;
        writeBytes(dir.file("a.v64"), {1});
        writeBytes(dir.file("taken.rom"), {2});
        EXPECT_EQ(move(dir.file("a.v64"), dir.file("a.rom")), 0);
        EXPECT_FALSE(fs::exists(dir.file("a.v64")));
        EXPECT_EQ(readBytes(dir.file("a.rom")), ByteVector{1});

        // After EEXIST both files keep their bytes, so a refused move loses nothing.
        EXPECT_EQ(move(dir.file("a.rom"), dir.file("taken.rom")), EEXIST);
        EXPECT_EQ(readBytes(dir.file("a.rom")), ByteVector{1});
        EXPECT_EQ(readBytes(dir.file("taken.rom")), ByteVector{2});

        EXPECT_EQ(move(dir.file("gone.v64"), dir.file("gone.rom")), ENOENT);
    }
}

TEST(ErrorText, ItalianForCommonFailures) {
    EXPECT_EQ(errorText(EEXIST), "esiste già un file con quel nome");
    EXPECT_EQ(errorText(EISDIR), "è una cartella");
    EXPECT_EQ(errorText(notRegularFile), "non è un file normale");
    // EXDEV has no fixed text in this test; only some text must come back.
    EXPECT_FALSE(errorText(EXDEV).empty());
}

}  // namespace
}  // namespace orderflip
