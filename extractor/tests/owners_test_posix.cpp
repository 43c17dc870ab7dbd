// What romdig's writes do to the files they meet: a FIFO, device or folder at an
// output is never written through; fixcrc changes its eight bytes in place; and a
// file replaced by root keeps its owner, less the bits that hand on rights.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "commands/decompress.h"
#include "commands/fixcrc.h"
#include "process.h"
#include "sample_rom.h"
#include "test_platform.h"
#include "test_support.h"

namespace romdig {
namespace {

namespace fs = std::filesystem;
using test::ByteVector;
using test::readBytes;
using test::ScratchDir;
using test::writeBytes;

constexpr uid_t nobody = 65534;

struct stat statOf(const std::string& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info;
}

// A 2 MB image with a boot code, a plain and a compressed row, and wrong checksum words.
ByteVector sampleImage() {
    romgen::Layout layout;
    layout.bootCode = CicKind::cic6102;
    layout.imageSize = 0x200000;
    auto image = romgen::buildRom({{"boot", romgen::sampleContents(1, 0x1000)},
                                   {"first_scene", {0x15, 0, 1, 2, 3, 4, 5, 6}},
                                   {"ovl_Door", romgen::sampleContents(2, 0x800), true}},
                                  layout)
                     .image;
    image[0x13] ^= 0x5A;
    return image;
}

int decompress(const std::string& output, bool force, std::string* err = nullptr) {
    std::ostringstream out, errors;
    const int status = runDecompress({.image = "game.z64", .output = output, .force = force}, out, errors);
    if (err) *err = errors.str();
    return status;
}

TEST(OutputTargets, NothingButARegularFileIsReplacedEvenWithForce) {
    ScratchDir dir;
    writeBytes("game.z64", sampleImage());
    fs::create_directory("folder.z64");
    ASSERT_TRUE(test::makeFifo("fifo.z64"));
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "socket.z64");
    ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    std::vector<std::string> targets = {"folder.z64", "fifo.z64", "socket.z64"};
    // A device of our own making stands in for /dev/null.
    if (::geteuid() == 0 && ::mknod("null.z64", S_IFCHR | 0666, makedev(1, 3)) == 0) targets.push_back("null.z64");
    for (const auto& target : targets) {
        for (const bool force : {false, true}) {
            SCOPED_TRACE(target + (force ? " -f" : ""));
            const mode_t type = statOf(target).st_mode & S_IFMT;
            std::string err;
            EXPECT_EQ(decompress(target, force, &err), 2);
            EXPECT_NE(err.find(target + " is not a regular file"), std::string::npos) << err;
            EXPECT_EQ(statOf(target).st_mode & S_IFMT, type);
        }
    }
    ::close(socket);
    // A regular file is replaced with -f, and only then.
    writeBytes("old.z64", {1});
    EXPECT_EQ(decompress("old.z64", false), 2);
    EXPECT_EQ(readBytes("old.z64"), ByteVector{1});
    EXPECT_EQ(decompress("old.z64", true), 0);
    EXPECT_GT(fs::file_size("old.z64"), 1u);
}

// Eight bytes in place: the file stays the same file, with its links and permissions.
TEST(FixcrcInPlace, KeepsTheFileItsLinksAndPermissionsAndRefusesAReadOnlyImage) {
    ScratchDir dir;
    const ByteVector damaged = sampleImage();
    writeBytes("game.z64", damaged);
    fs::create_hard_link("game.z64", "second-name.z64");
    ::chmod("game.z64", 0640);
    const struct stat before = statOf("game.z64");
    std::ostringstream out, err;
    ASSERT_EQ(runFixcrc({.image = "game.z64"}, out, err), 0) << err.str();
    const struct stat after = statOf("game.z64");
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    const ByteVector fixed = readBytes("game.z64");
    EXPECT_EQ(readBytes("second-name.z64"), fixed);
    EXPECT_NE(fixed, damaged);
    for (std::size_t i = 0; i < fixed.size(); ++i) {
        if (fixed[i] != damaged[i]) {
            EXPECT_TRUE(i >= 0x10 && i < 0x18) << i;
        }
    }

    // Read-only, also for root, who could write it anyway.
    writeBytes("locked.z64", damaged);
    ::chmod("locked.z64", 0444);
    std::ostringstream out2, err2;
    EXPECT_EQ(runFixcrc({.image = "locked.z64"}, out2, err2), 2);
    EXPECT_NE(err2.str().find("locked.z64: it is read-only; the image is unchanged."), std::string::npos) << err2.str();
    EXPECT_EQ(readBytes("locked.z64"), damaged);
}

// Root at work on another user's files: whatever replaces one of them keeps its owner
// and group, and its permissions without setuid, setgid and sticky bits.
TEST(RootOnOtherUsersFiles, ReplacedFilesKeepTheirOwnerAndLoseSpecialBits) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give files to another user";
    ScratchDir dir;
    writeBytes("game.z64", sampleImage());
    fs::create_directory("out");
    const auto giveAway = [](const std::string& path, mode_t mode) {
        ASSERT_EQ(::chown(path.c_str(), nobody, nobody), 0);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    };
    writeBytes("old.z64", {1});
    giveAway("old.z64", 06755);
    writeBytes("out/first.zscene", {1, 2});  // another size: replaced with --existing overwrite
    giveAway("out/first.zscene", 02640);
    writeBytes("out/game.db", {3});
    giveAway("out/game.db", 01600);

    ASSERT_EQ(decompress("old.z64", true), 0);
    const auto run = test::runProcess(ROMDIG_PATH, {"--batch", "--existing", "overwrite", "-o", "out", "game.z64"}, "");
    ASSERT_EQ(run.status, 0) << run.output << run.errors;

    const struct {
        const char* path;
        mode_t mode;
    } expected[] = {{"old.z64", 0755}, {"out/first.zscene", 0640}, {"out/game.db", 0600}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.path);
        const struct stat info = statOf(e.path);
        EXPECT_GT(info.st_size, 1);
        EXPECT_EQ(info.st_uid, nobody);
        EXPECT_EQ(info.st_gid, nobody);
        EXPECT_EQ(info.st_mode & 07777, e.mode);
    }
    // A new file is root's own.
    EXPECT_EQ(statOf("out/Door.zactor").st_uid, 0u);
}

}  // namespace
}  // namespace romdig
