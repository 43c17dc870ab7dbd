// romdig stopped part way: by a signal at many points of a batch run, or by a
// file-size limit with SIGXFSZ at its default action. No file under a final name is
// ever cut short, no temporary file outlives a signal that can be caught, and a
// re-run completes the work.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <thread>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "checksum.h"
#include "platform/temporary_files.h"
#include "sample_rom.h"
#include "test_support.h"

namespace romdig {
namespace {

namespace fs = std::filesystem;
using test::ByteVector;
using test::readBytes;
using test::ScratchDir;
using test::writeBytes;

struct Ran {
    int rawStatus = 0;  // as waitpid gives it
    std::string output, errors;
    int exitStatus() const { return WIFEXITED(rawStatus) ? WEXITSTATUS(rawStatus) : -1; }
};

// Runs romdig in the current folder with nothing on standard input. With a limit,
// the child gets it with SIGXFSZ at its default action, as a shell's `ulimit -f`
// leaves it; with a signal, that is sent after `delay`. With `outputFull`, standard
// output goes to /dev/full.
Ran runRomdig(const std::vector<std::string>& arguments, std::optional<rlim_t> fileSizeLimit = std::nullopt,
              int signal = 0, std::chrono::microseconds delay = {}, bool outputFull = false) {
    // Pipes, which no file-size limit applies to; what these runs print fits in them.
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        const int nothing = ::open("/dev/null", O_RDONLY);
        ::dup2(nothing, STDIN_FILENO);
        ::dup2(outputFull ? ::open("/dev/full", O_WRONLY) : out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        std::signal(SIGXFSZ, SIG_DFL);
        if (fileSizeLimit) {
            const rlimit limit{*fileSizeLimit, *fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<char*> argv{const_cast<char*>(ROMDIG_PATH)};
        for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(ROMDIG_PATH, argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    if (signal) {
        std::this_thread::sleep_for(delay);
        ::kill(child, signal);
    }
    Ran ran;
    ::waitpid(child, &ran.rawStatus, 0);
    for (auto [fd, text] : {std::pair{out[0], &ran.output}, std::pair{err[0], &ran.errors}}) {
        char chunk[4096];
        for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) text->append(chunk, std::size_t(n));
        ::close(fd);
    }
    return ran;
}

bool isTemporary(const std::string& name) { return name.rfind(".romdig-", 0) == 0; }

std::map<std::string, ByteVector> filesIn(const fs::path& folder) {
    std::map<std::string, ByteVector> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = readBytes(entry.path());
    return files;
}

std::size_t temporariesIn(const fs::path& folder) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) count += isTemporary(entry.path().filename().string());
    return count;
}

TEST(Interruption, ABatchRunStoppedAtManyPointsLeavesWholeFilesAndAReRunCompletesIt) {
    ScratchDir dir;
    writeBytes("game.z64", romgen::buildRom(romgen::defaultResources(3, true, 300, 6u << 20), {}).image);
    const std::vector<std::string> arguments = {"--batch", "-q", "-o", "out", "game.z64"};
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(runRomdig(arguments).exitStatus(), 0);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    const auto reference = filesIn("out");
    ASSERT_GT(reference.size(), 300u);
    fs::rename("out", "reference");

    int partial = 0;  // runs stopped with some of the files written
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
        for (int point = 1; point <= 4; ++point) {
            SCOPED_TRACE(testing::Message() << "signal " << signal << " at " << point << "/5 of a run");
            fs::remove_all("out");
            const Ran stopped = runRomdig(arguments, std::nullopt, signal, took * point / 5);
            if (WIFSIGNALED(stopped.rawStatus)) {
                EXPECT_EQ(WTERMSIG(stopped.rawStatus), signal);
            }
            if (!fs::exists("out")) continue;  // stopped before the folder was made
            const auto left = filesIn("out");
            partial += !left.empty() && left.size() < reference.size();
            for (const auto& [name, bytes] : left) {
                // kill -9 cannot be caught: a named temporary file may stay behind then.
                if (isTemporary(name) && signal == SIGKILL) continue;
                ASSERT_TRUE(reference.count(name)) << name;
                EXPECT_EQ(bytes, reference.at(name)) << name << " is cut short";
            }
            ASSERT_EQ(runRomdig(arguments).exitStatus(), 0);
            auto after = filesIn("out");
            std::erase_if(after, [](const auto& file) { return isTemporary(file.first); });
            EXPECT_TRUE(after == reference);
        }
    }
    EXPECT_GT(partial, 0) << "no run was stopped in the middle";
}

// The handler itself, in a child of its own: it removes what is marked, leaves what
// is not, and the process still ends by the signal. A signal the program was started
// with ignored stays ignored.
TEST(Interruption, ASignalRemovesTheMarkedTemporaryFileAndEndsTheProcess) {
    ScratchDir dir;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        writeBytes(".romdig-marked.tmp", {1});
        writeBytes(".romdig-cleared.tmp", {2});
        const pid_t child = ::fork();
        if (child == 0) {
            installSignalHandling();
            TemporaryMark marked(AT_FDCWD, ".romdig-marked.tmp");
            TemporaryMark cleared(AT_FDCWD, ".romdig-cleared.tmp");
            cleared.clear();
            ::raise(signal);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
        EXPECT_FALSE(fs::exists(".romdig-marked.tmp")) << signal;
        EXPECT_TRUE(fs::exists(".romdig-cleared.tmp")) << signal;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGHUP, SIG_IGN);  // as nohup starts it
        installSignalHandling();
        ::raise(SIGHUP);
        ::_exit(7);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);
}

// `ulimit -f` in a shell: the signal at its default would kill the process in the
// middle of a write. Each command must fail through its own path instead.
TEST(Interruption, AFileSizeLimitFailsEachCommandCleanly) {
    ScratchDir dir;
    std::vector<romgen::Resource> resources = {{"boot", romgen::sampleContents(1, 0x1000)},
                                               {"small", romgen::sampleContents(2, 0x400)},
                                               {"large", romgen::sampleContents(3, 0x30000)}};
    romgen::Layout layout;
    layout.bootCode = CicKind::cic6102;
    layout.imageSize = 0x200000;
    ByteVector image = romgen::buildRom(resources, layout).image;
    image[0x10] ^= 0xFF;  // a checksum for fixcrc to correct
    writeBytes("game.z64", image);
    const rlim_t limit = 0x10000;

    const Ran extracted = runRomdig({"--batch", "-q", "-o", "out", "game.z64"}, limit);
    EXPECT_EQ(extracted.exitStatus(), 1) << extracted.errors;
    EXPECT_NE(extracted.output.find("File failed to export properly: large.zdata"), std::string::npos)
        << extracted.output;
    EXPECT_FALSE(fs::exists("out/large.zdata"));
    EXPECT_EQ(readBytes("out/small.zdata"), resources[1].data);
    EXPECT_EQ(temporariesIn("out"), 0u);

    const Ran decompressed = runRomdig({"decompress", "game.z64", "-o", "whole.z64"}, limit);
    EXPECT_EQ(decompressed.exitStatus(), 2);
    EXPECT_NE(decompressed.errors.find("cannot write whole.z64: File too large"), std::string::npos)
        << decompressed.errors;
    EXPECT_FALSE(fs::exists("whole.z64"));

    ASSERT_EQ(runRomdig({"--batch", "-q", "-o", "full", "game.z64"}).exitStatus(), 0);
    const Ran packed = runRomdig({"pack", "game.z64", "full", "-o", "packed.z64"}, limit);
    EXPECT_EQ(packed.exitStatus(), 2);
    EXPECT_NE(packed.errors.find("cannot write packed.z64: File too large"), std::string::npos) << packed.errors;
    EXPECT_FALSE(fs::exists("packed.z64"));

    // The checksum words lie at 0x10 to 0x17: a limit of 0x14 stops that write part way.
    const Ran fixed = runRomdig({"fixcrc", "game.z64"}, 0x14);
    EXPECT_EQ(fixed.exitStatus(), 2);
    EXPECT_NE(fixed.errors.find("File too large; the image is unchanged."), std::string::npos) << fixed.errors;
    EXPECT_EQ(readBytes("game.z64"), image);
    EXPECT_EQ(temporariesIn("."), 0u);
}

// Standard output on a full disk: what romdig printed is lost, so no run ends as done.
TEST(Interruption, AStandardOutputThatCannotBeWrittenIsNoSuccess) {
    ScratchDir dir;
    writeBytes("game.z64", romgen::buildRom({{"boot", romgen::sampleContents(1, 0x1000)},
                                             {"small", romgen::sampleContents(2, 0x400)}},
                                            romgen::Layout{})
                               .image);
    const std::vector<std::string> runs[] = {
        {"info", "game.z64"}, {"info", "--json", "game.z64"}, {"--batch", "-o", "out", "game.z64"}};
    for (const auto& arguments : runs) {
        SCOPED_TRACE(arguments.front() + " " + arguments[1]);
        const Ran ran = runRomdig(arguments, std::nullopt, 0, {}, true);
        EXPECT_EQ(ran.exitStatus(), 1);
        EXPECT_NE(ran.errors.find("romdig: cannot write to standard output"), std::string::npos) << ran.errors;
    }
}

}  // namespace
}  // namespace romdig
