/*
 * Tests the converter's file-writing routines: writeFileAtomically, replaceContents,
 * overwriteInPlace and writeNewFile. Each test writes an old file into a fresh ScratchDir with
 * writeBytes, calls one routine, then reads the result back with readBytes and compares listing to
 * the expected names, so a leftover temporary file fails the test. Failed writes are forced by a
 * FileSizeLimit set inside runInChild, so the lowered limit and any raised signal stay in a child
 * process. The parent then checks the files on disk. Tests skip where canLimitFileSize,
 * hasPermissionBits, markHidden or ClosedFolder report that the needed system feature is missing.
 */
#include "safe_write.h"

#include "byte_order.h"
#include "closed_folder.h"
#include "fsize_limit.h"
#include "image_file.h"
#include "scratch_dir.h"
#include "test_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>

namespace orderflip {
namespace {

using namespace orderflip::testing;
namespace fs = std::filesystem;

// The names in a folder, sorted: a temporary file left behind shows up here.
std::vector<std::string> listing(const ScratchDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    // Sorted so the comparison with a literal vector does not depend on the order in which the
    // directory is iterated.
    std::sort(names.begin(), names.end());
    return names;
}

// A RestoreOld that ignores the buffer and length it gets; the replaceContents tests pass it,
// while the overwriteInPlace test passes undoConversion instead.
const RestoreOld noRestore = [](std::uint8_t*, std::size_t) {};

// A file's identity as far as a backup takes it over: its permissions.
FileIdentity withMode(FileMode mode) {
    // Every other field keeps its default value; only the mode is set.
    FileIdentity like;
    like.mode = mode;
    return like;
}

// The old backup is 40 bytes and the new copy is 8, so a 4-byte limit stops the copy part way
// through. The call must return EFBIG, and the old backup must stay whole with no temporary file
// beside it.
TEST(WriteFileAtomically, AFailedWriteLeavesTheOldFile) {
    if (!canLimitFileSize()) GTEST_SKIP() << "no way to make writes fail here";
    ScratchDir dir;
    const std::string backup = dir.file("game.v64.bak");
    const ByteVector old(40, 0xFF);
    ByteVector data{1, 2, 3, 4, 5, 6, 7, 8};
    writeBytes(backup, old);
    runInChild([&] {
        FileSizeLimit limit(4);  // no room for the new copy
        EXPECT_EQ(writeFileAtomically(backup, data.data(), data.size(), withMode(0644)), EFBIG);
    });
    // Read in the parent after the child has exited, so the file-size limit no longer applies.
    EXPECT_EQ(readBytes(backup), old);
    EXPECT_EQ(listing(dir), std::vector<std::string>{"game.v64.bak"});
}

TEST(WriteFileAtomically, ReplacesTheOldFileWithTheNewOne) {
    ScratchDir dir;
    const std::string backup = dir.file("game.v64.bak");
    ByteVector data{1, 2, 3, 4, 5, 6, 7, 8};
    writeBytes(backup, ByteVector(40, 0xFF));

    EXPECT_EQ(writeFileAtomically(backup, data.data(), data.size(), withMode(0640)), 0);
    EXPECT_EQ(readBytes(backup), data);
    // On Windows permissionsOf always returns 0, so the mode is only checked where permission bits
    // exist.
    if (hasPermissionBits()) {
        EXPECT_EQ(permissionsOf(backup), 0640u);
    }
    EXPECT_EQ(listing(dir), std::vector<std::string>{"game.v64.bak"});

    // Never anything but a regular file.
    fs::create_directory(dir.file("folder.bak"));
    // A folder in the target's place is refused with notRegularFile and left as a folder; listing
    // then shows both names in sorted order.
    EXPECT_EQ(writeFileAtomically(dir.file("folder.bak"), data.data(), data.size(), withMode(0644)), notRegularFile);
    EXPECT_TRUE(fs::is_directory(dir.file("folder.bak")));
    EXPECT_EQ(listing(dir), (std::vector<std::string>{"folder.bak", "game.v64.bak"}));
}

// Writing through a symbolic link must change the file it points to and keep that file's mode of
// 0604. The link itself must stay a link. inPlace is false here, so the file was not overwritten
// in place.
TEST(ReplaceContents, NewContentsKeepThePermissionsAndFollowALink) {
    if (!hasPermissionBits()) GTEST_SKIP() << "no permission bits or plain symbolic links here";
    ScratchDir dir;
    const std::string image = dir.file("game.z64");
    writeBytes(image, {1, 2, 3, 4});
    setPermissions(image, 0604);
    // The link's target is relative, so it resolves to game.z64 inside the same scratch folder.
    fs::create_symlink("game.z64", dir.file("link.z64"));
    ByteVector data{4, 3, 2, 1};

    const ReplaceResult result = replaceContents(dir.file("link.z64"), data.data(), data.size(), noRestore);
    EXPECT_EQ(result.error, 0);
    EXPECT_FALSE(result.inPlace);
    EXPECT_EQ(readBytes(image), (ByteVector{4, 3, 2, 1}));
    EXPECT_EQ(permissionsOf(image), 0604u);
    EXPECT_TRUE(fs::is_symlink(dir.file("link.z64")));
    EXPECT_EQ(listing(dir), (std::vector<std::string>{"game.z64", "link.z64"}));
}

// Only Windows marks files hidden, so on POSIX markHidden returns false and the test skips.
TEST(ReplaceContents, NewContentsKeepTheHiddenMark) {
    ScratchDir dir;
    const std::string image = dir.file("game.z64");
    writeBytes(image, {1, 2, 3, 4});
    if (!markHidden(image)) GTEST_SKIP() << "no hidden mark on files here";
    ByteVector data{4, 3, 2, 1};
    EXPECT_EQ(replaceContents(image, data.data(), data.size(), noRestore).error, 0);
    EXPECT_EQ(readBytes(image), data);
    EXPECT_TRUE(isHidden(image));
}

TEST(ReplaceContents, AFailureLeavesTheFileAsItIs) {
    if (!canLimitFileSize()) GTEST_SKIP() << "no way to make writes fail here";
    ScratchDir dir;
    const std::string image = dir.file("game.z64");
    const ByteVector old{1, 2, 3, 4, 5, 6, 7, 8};
    writeBytes(image, old);
    FileIdentity read;
    // The identity taken here is the one replaceContents compares against. ASSERT stops the test
    // if it cannot be read.
    ASSERT_EQ(identifyPath(image, read), 0);
    ByteVector data{8, 7, 6, 5, 4, 3, 2, 1};
    runInChild([&] {
        FileSizeLimit limit(4);  // the disk fills up half way
        // The 8 new bytes do not fit under the 4-byte limit. untouched() must report that the
        // original file was kept.
        const ReplaceResult result = replaceContents(image, data.data(), data.size(), noRestore, &read);
        EXPECT_EQ(result.error, EFBIG);
        EXPECT_TRUE(result.untouched());
    });
    EXPECT_EQ(readBytes(image), old);
    EXPECT_EQ(listing(dir), std::vector<std::string>{"game.z64"});
}

// A file renamed over the image after its identity was read must be detected as replaced. The call
// returns fileReplaced and leaves the newer four-byte file as it is.
TEST(ReplaceContents, AFileChangedSinceReadIsLeftAsItIs) {
    ScratchDir dir;
    const std::string image = dir.file("game.z64");
    writeBytes(image, {1, 2, 3, 4, 5, 6, 7, 8});
    FileIdentity read;
    ASSERT_EQ(identifyPath(image, read), 0);
    ByteVector data{8, 7, 6, 5, 4, 3, 2, 1};

    // Another program puts a new file in its place after it was read.
    const ByteVector other{9, 9, 9, 9};
    writeBytes(dir.file("other"), other);
    // rename puts a different file at the same path, so the identity from before no longer
    // matches.
    fs::rename(dir.file("other"), image);
    const ReplaceResult result = replaceContents(image, data.data(), data.size(), noRestore, &read);
    EXPECT_EQ(result.error, fileReplaced);
    EXPECT_EQ(readBytes(image), other);
    EXPECT_EQ(listing(dir), std::vector<std::string>{"game.z64"});
}

TEST(ReplaceContents, FolderWithoutRoomForANewFileIsWrittenInPlace) {
    ScratchDir dir;
    const std::string image = dir.file("game.z64");
    writeBytes(image, {0x80, 0x37, 0x12, 0x40});
    ByteVector data{0x40, 0x12, 0x37, 0x80};
    ClosedFolder closed(dir.path().string());
    // Skipped where the folder still accepts a new file after ClosedFolder tried to close it.
    if (!closed.closed()) GTEST_SKIP() << "no way to close a folder here";
    const ReplaceResult result = replaceContents(image, data.data(), data.size(), noRestore);
    EXPECT_EQ(result.error, 0);
    EXPECT_TRUE(result.inPlace);
    EXPECT_EQ(readBytes(image), (ByteVector{0x40, 0x12, 0x37, 0x80}));
}

// For each target order and each cut, the converted bytes are overwritten in place under a limit
// of cut bytes. undoConversion must put back every byte already written, so restoreError is 0 and
// the file reads back as the original big-endian bytes.
TEST(OverwriteInPlace, AFailureHalfWayPutsBackEveryByteWritten) {
    if (!canLimitFileSize()) GTEST_SKIP() << "no way to make writes fail here";
    // Cut after 1, 5 and 6 bytes: inside a group of 4, after a whole group, and
    // inside a pair.
    const ByteVector bigEndian{0x80, 0x37, 0x12, 0x40, 0x00, 0x00, 0x00, 0x0F, 0xAA, 0xBB};
    const ByteOrder targets[] = {ByteOrder::LittleEndian, ByteOrder::DoctorV64};
    for (ByteOrder target : targets) {
        for (std::uint64_t cut : {1, 5, 6}) {
            // A fresh folder for each pair, so a file left by one case cannot affect the next.
            ScratchDir dir;
            const std::string image = dir.file("game.z64");
            writeBytes(image, bigEndian);
            ByteVector data = bigEndian;
            // Only the buffer in memory is converted; the file on disk still holds the big-endian
            // bytes until overwriteInPlace runs.
            convertImage(data.data(), data.size(), ByteOrder::BigEndian, target);
            runInChild([&] {
                FileSizeLimit limit(cut);
                const ReplaceResult result = overwriteInPlace(
                    image, data.data(), data.size(), undoConversion(data.size(), ByteOrder::BigEndian, target));
                EXPECT_EQ(result.error, EFBIG) << cut;
                EXPECT_TRUE(result.inPlace);
                EXPECT_EQ(result.restoreError, 0);
                EXPECT_TRUE(result.untouched());
            });
            EXPECT_EQ(readBytes(image), bigEndian) << int(target) << " cut after " << cut;
        }
    }
}

#ifdef SIGHUP
// SIGHUP where the platform defines it, so the third case uses a different signal from the other
// two.
constexpr int hangUp = SIGHUP;
#else
constexpr int hangUp = SIGTERM;  // no hang-up signal, and the test is skipped there
#endif

// An interruption while a file is being written removes the temporary file and
// then ends the program as the signal would have; the files that were there stay.
TEST(TemporaryFiles, AnInterruptionRemovesThem) {
    // canLimitFileSize is false only in the Windows code. There, runInChild runs the body in the
    // test process, where a raised signal would end the whole run.
    if (!canLimitFileSize()) GTEST_SKIP() << "no signals to a child process here";
    using Write = int (*)(const ScratchDir&, const ByteVector&, const ByteProgress&);
    const struct {
        const char* what;
        int signal;
        Write write;
    } cases[] = {
        {"backup", SIGTERM,
         [](const ScratchDir& dir, const ByteVector& data, const ByteProgress& progress) {
             return writeFileAtomically(dir.file("game.z64.bak"), data.data(), data.size(), withMode(0644), progress);
         }},
        {"new file", SIGINT,
         [](const ScratchDir& dir, const ByteVector& data, const ByteProgress& progress) {
             return writeNewFile(dir.file("copy.z64"), data.data(), data.size(), 0644, progress);
         }},
        {"replaced image", hangUp,
         [](const ScratchDir& dir, const ByteVector& data, const ByteProgress& progress) {
             // replaceContents is given a writable pointer, so the const test data is copied
             // first.
             ByteVector copy = data;
             return replaceContents(dir.file("game.z64"), copy.data(), copy.size(), noRestore, nullptr, progress).error;
         }},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        const ByteVector old{1, 2, 3, 4, 5, 6, 7, 8};
        writeBytes(dir.file("game.z64"), old);
        const ByteVector data(64, 0x42);
        // The progress callback raises the signal at the first progress report, so the
        // interruption lands while the file is being written. runInChild checks that the child
        // then ends by that same signal.
        runInChild([&] { c.write(dir, data, [&](std::uint64_t) { std::raise(c.signal); }); }, c.signal);
        // Only the original file may remain, and its eight bytes must be unchanged.
        EXPECT_EQ(listing(dir), std::vector<std::string>{"game.z64"}) << c.what;
        EXPECT_EQ(readBytes(dir.file("game.z64")), old) << c.what;
    }
}

}  // namespace
}  // namespace orderflip
