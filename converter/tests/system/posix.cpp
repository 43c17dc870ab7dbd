// The POSIX side of the tests' system calls.
#include "closed_folder.h"
#include "fsize_limit.h"
#include "read_only_file.h"
#include "test_system.h"

#include "process_signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <sys/mount.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" char** environ;

namespace orderflip::testing {

namespace {

// Opens the path read-only (kind adds O_DIRECTORY for folders), reads the inode flags, then sets
// or clears FS_IMMUTABLE_FL and writes them back. Returns false if the open or either ioctl fails,
// for example on a filesystem without these flags or without the privilege to change them.
bool setImmutable(const std::string& path, bool on, int kind) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | kind);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// Tries to create a probe file exclusively. Success means the folder accepts new files, and the
// probe is then removed again.
bool takesNewFiles(const std::string& path) {
    const std::string probe = path + "/.probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

}  // namespace

unsigned long processId() {
    return static_cast<unsigned long>(::getpid());
}

std::string nullDevice() {
    return "/dev/null";
}

bool hasPermissionBits() {
    return true;
}

unsigned permissionsOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    // Keeps the permission, setuid, setgid and sticky bits. If stat fails, the zeroed struct makes
    // this 0.
    return info.st_mode & 07777;
}

void setPermissions(const std::string& path, unsigned mode) {
    ::chmod(path.c_str(), mode);
}

bool markHidden(const std::string&) {
    return false;
}

bool isHidden(const std::string&) {
    return false;
}

bool resizeFile(const std::string& path, std::uint64_t size) {
    std::error_code error;
    std::filesystem::resize_file(path, size, error);
    return !error;
}

// POSIX has RLIMIT_FSIZE, so FileSizeLimit and runInChild work here.
bool canLimitFileSize() {
    return true;
}

namespace {

std::string readAll(std::FILE* file) {
    std::string text;
    std::rewind(file);
    char buffer[4096];
    // The rewind is needed because the child wrote through a dup of this file's descriptor, which
    // moved the shared offset to the end.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
    return text;
}

}  // namespace

// Runs the program in a forked child and returns its exit status or killing signal. Its stdout and
// stderr are captured in two temporary files, which are read back after it exits.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      std::uint64_t fileSizeLimit) {
    ProgramRun run;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    if (!out || !err) return run;
    std::vector<std::string> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers refer into the strings in all, which outlives the execve call.
    for (auto& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // Nothing of the caller's environment: no display, no toolkit settings.
    char path[] = "PATH=/usr/bin:/bin";
    char* env[] = {path, nullptr};
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only what is safe between fork and exec.
        ::dup2(::fileno(out), 1);
        ::dup2(::fileno(err), 2);
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        // A signal the parent ignores stays ignored across execve, so each one is reset to its
        // default. A write past the limit then ends the program with SIGXFSZ, and an interruption
        // ends it with its own signal.
        for (int signal : {SIGXFSZ, SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &fallback, nullptr);
        // 0 means no limit. Only the soft limit is lowered; the hard limit is read back unchanged.
        if (fileSizeLimit != 0) {
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = fileSizeLimit;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execve(program.c_str(), argv.data(), env);
        ::_exit(127);
    }
    int status = 0;
    // If fork or waitpid fails, status and signal keep the values ProgramRun starts with.
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid) {
        if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    }
    run.out = readAll(out);
    run.err = readAll(err);
    std::fclose(out);
    std::fclose(err);
    return run;
}

bool mountSmallDisk(const std::string& path, std::uint64_t bytes) {
    const std::string options = "size=" + std::to_string(bytes);
    // A tmpfs of the given size, so writes past it fail with a full disk. Mounting needs
    // privilege, and without it this returns false.
    return ::mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

// MNT_DETACH detaches the mount even while something still uses it.
void unmountSmallDisk(const std::string& path) {
    ::umount2(path.c_str(), MNT_DETACH);
}

bool ownerOf(const std::string& path, unsigned& owner, unsigned& group) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    owner = info.st_uid;
    group = info.st_gid;
    return true;
}

bool setOwner(const std::string& path, unsigned owner, unsigned group) {
    return ::chown(path.c_str(), owner, group) == 0;
}

// Saves the current soft limit and lowers it to bytes. The destructor puts the saved value back,
// so the limit lasts only for this object's scope.
FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    previousSoft_ = limit.rlim_cur;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = previousSoft_;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// Forks and runs body in the child. A failed gtest check there is printed by the child and turned
// into exit code 1. The parent expects exit code 0, or an end by expectedSignal when that is not
// 0. ASSERT_GE returns at once if fork fails.
void runInChild(const std::function<void()>& body, int expectedSignal) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0) << "fork failed";
    if (pid == 0) {
        // SIGXFSZ is reset to its default before prepareProcess runs, so whatever the parent had
        // set is dropped. Whatever prepareProcess installs is set after it.
        std::signal(SIGXFSZ, SIG_DFL);
        prepareProcess();
        body();
        std::fflush(stdout);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (expectedSignal != 0) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == expectedSignal)
            << "the child was to end by signal " << expectedSignal << "; status " << status;
    } else if (WIFSIGNALED(status)) {
        ADD_FAILURE() << "the child was killed by signal " << WTERMSIG(status)
                      << (WTERMSIG(status) == SIGXFSZ ? " (SIGXFSZ: a write past the file-size limit)" : "");
    }
    if (WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), 0) << "a check failed in the child; see above";
    }
}

// chmod alone does not stop root from writing, so as root the immutable flag is also set.
// readOnly_ then comes from actually trying to open the file for writing, and refusal() picks its
// wording from immutable_.
ReadOnlyFile::ReadOnlyFile(std::string path) : path_(std::move(path)) {
    ::chmod(path_.c_str(), 0444);
    if (::geteuid() == 0) immutable_ = setImmutable(path_, true, 0);
    const int fd = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    readOnly_ = fd < 0;
    if (fd >= 0) ::close(fd);
}

ReadOnlyFile::~ReadOnlyFile() {
    // The immutable flag must be cleared first, because an immutable file also refuses chmod.
    if (immutable_) setImmutable(path_, false, 0);
    ::chmod(path_.c_str(), 0644);
}

// Root ignores folder modes, so as root the folder is made immutable; other users get mode 0555.
// closed_ then comes from actually trying to create a file in it.
ClosedFolder::ClosedFolder(std::string path) : path_(std::move(path)) {
    if (::geteuid() == 0) {
        immutable_ = setImmutable(path_, true, O_DIRECTORY);
    } else {
        ::chmod(path_.c_str(), 0555);
    }
    closed_ = !takesNewFiles(path_);
}

ClosedFolder::~ClosedFolder() {
    if (immutable_) setImmutable(path_, false, O_DIRECTORY);
    ::chmod(path_.c_str(), 0755);
}

}  // namespace orderflip::testing
