/*
 * Runs romdig on a new pseudo-terminal, waits for the pause prompt, then sends the key and any
 * typed text. It then drains output until the terminal falls silent and reaps the child. The child
 * starts a new session and opens the slave side, which becomes its controlling terminal, with
 * standard input and output on it and the C locale set. Once the child has ended, the modes read
 * from the master side show whether echo and canonical input were left on.
 */
#include "pseudo_terminal.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace romdig::test {

std::optional<TerminalRun> pressKeyAtPause(const std::string& key, const char* argument, const std::string& typed) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    // Any failure while setting up the master side returns nothing, which the tests take as a
    // reason to skip.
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
        // A timeout, a poll error, or a read returning zero or less ends the reading.
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        const ssize_t n = ::read(master, chunk, sizeof chunk);
        if (n <= 0) return false;
        run.output.append(chunk, static_cast<std::size_t>(n));
        return true;
    };
    // Reads until the pause prompt shows up, or until 10 seconds pass with no output.
    while (run.output.find("continue . . . ") == std::string::npos && readSome(10000)) {
    }
    ::usleep(100000);  // let romdig reach its read of the key
    [[maybe_unused]] const ssize_t sent = ::write(master, key.data(), key.size());
    if (!typed.empty()) {
        ::usleep(100000);
        [[maybe_unused]] const ssize_t more = ::write(master, typed.data(), typed.size());
    }
    // Drains output until 2 seconds pass with nothing new, so the result holds everything romdig
    // printed after the key.
    while (readSome(2000)) {
    }
    int waitStatus = 0;
    ::waitpid(child, &waitStatus, 0);
    // -1 when the child was ended by a signal rather than exiting.
    run.exitStatus = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
    run.interrupted = WIFSIGNALED(waitStatus) && WTERMSIG(waitStatus) == SIGINT;
    termios modes{};
    ::tcgetattr(master, &modes);
    run.echo = (modes.c_lflag & ECHO) != 0;
    run.canonical = (modes.c_lflag & ICANON) != 0;
    ::close(master);
    return run;
}

}  // namespace romdig::test
