// The pause after the banner when romdig runs on a terminal.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "test_support.h"

namespace romdig {
namespace {

struct TerminalRun {
    int waitStatus = 0;
    bool echo = false;       // the terminal's modes once romdig has ended
    bool canonical = false;
    std::string output;
};

// Runs romdig on a fresh pseudo-terminal, presses `key` at the pause (one key may
// send several bytes), then types `typed`, and returns what it left behind.
// Nothing when no pseudo-terminal can be had.
std::optional<TerminalRun> pressKeyAtPause(const std::string& key, const char* argument = "missing.z64",
                                           const std::string& typed = "") {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return std::nullopt;
    const std::string slave = ::ptsname(master);
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        const int fd = ::open(slave.c_str(), O_RDWR);  // becomes the controlling terminal
        ::dup2(fd, STDIN_FILENO);
        ::dup2(fd, STDOUT_FILENO);
        ::close(master);
        ::setenv("LC_ALL", "C", 1);
        ::execl(ROMDIG_PATH, ROMDIG_PATH, argument, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    TerminalRun run;
    auto readSome = [&](int timeoutMs) {
        pollfd p{master, POLLIN, 0};
        char chunk[256];
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        const ssize_t n = ::read(master, chunk, sizeof chunk);
        if (n <= 0) return false;
        run.output.append(chunk, static_cast<std::size_t>(n));
        return true;
    };
    while (run.output.find("continue . . . ") == std::string::npos && readSome(10000)) {
    }
    ::usleep(100000);  // let romdig reach its read of the key
    [[maybe_unused]] const ssize_t sent = ::write(master, key.data(), key.size());
    if (!typed.empty()) {
        ::usleep(100000);
        [[maybe_unused]] const ssize_t more = ::write(master, typed.data(), typed.size());
    }
    while (readSome(2000)) {
    }
    ::waitpid(child, &run.waitStatus, 0);
    termios modes{};
    ::tcgetattr(master, &modes);
    run.echo = (modes.c_lflag & ECHO) != 0;
    run.canonical = (modes.c_lflag & ICANON) != 0;
    ::close(master);
    return run;
}

TEST(RomdigTerminal, PauseRestoresTheTerminalWhateverTheKey) {
    struct Case {
        std::string key;
        bool interrupted;
    } cases[] = {{"x", false}, {"\x03", true}};  // any key; Ctrl-C
    for (const auto& c : cases) {
        const auto run = pressKeyAtPause(c.key);
        if (!run) GTEST_SKIP() << "no pseudo-terminal";
        EXPECT_TRUE(run->echo) << int(c.key[0]);
        EXPECT_TRUE(run->canonical) << int(c.key[0]);
        if (c.interrupted) {
            EXPECT_TRUE(WIFSIGNALED(run->waitStatus) && WTERMSIG(run->waitStatus) == SIGINT);
        } else {
            ASSERT_TRUE(WIFEXITED(run->waitStatus));
            EXPECT_EQ(WEXITSTATUS(run->waitStatus), 2);
            EXPECT_NE(run->output.find("File not found or could not be opened."), std::string::npos);
        }
    }
}

TEST(RomdigTerminal, AKeyOfSeveralBytesIsTakenWhole) {
    test::ScratchDir dir;
    test::writeBytes("game.z64", {0x80, 0x37, 0x12, 0x40, 0, 0, 0, 0});
    const auto run = pressKeyAtPause("\x1b[A", "", "game.z64\n");  // the up arrow
    if (!run) GTEST_SKIP() << "no pseudo-terminal";
    EXPECT_NE(run->output.find("Byte order is little endian."), std::string::npos) << run->output;
}

}  // namespace
}  // namespace romdig
