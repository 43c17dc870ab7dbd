// The POSIX side of the tests' system calls.
#include "closed_folder.h"
#include "fsize_limit.h"
#include "read_only_file.h"
#include "test_system.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" char** environ;

namespace orderflip::testing {

namespace {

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

bool canLimitFileSize() {
    return true;
}

int runProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // Nothing of the caller's environment: no display, no toolkit settings.
    char path[] = "PATH=/usr/bin:/bin";
    char* env[] = {path, nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = -1;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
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
    std::signal(SIGXFSZ, previousHandler_);
}

ReadOnlyFile::ReadOnlyFile(std::string path) : path_(std::move(path)) {
    ::chmod(path_.c_str(), 0444);
    if (::geteuid() == 0) immutable_ = setImmutable(path_, true, 0);
    const int fd = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    readOnly_ = fd < 0;
    if (fd >= 0) ::close(fd);
}

ReadOnlyFile::~ReadOnlyFile() {
    if (immutable_) setImmutable(path_, false, 0);
    ::chmod(path_.c_str(), 0644);
}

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
