/*
 * Runs a program with its standard input read from an unnamed temporary file holding the given
 * text, and its output and errors written into two more such files. The parent waits for the child
 * to end, then reads both files back into the result.
 */
#include "process.h"

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace romdig::test {

namespace {

// Gives back a descriptor positioned at the start of a temporary file that holds the contents.
int scratchFile(const std::string& contents) {
    FILE* file = std::tmpfile();
    std::fwrite(contents.data(), 1, contents.size(), file);
    std::fflush(file);
    // The duplicate keeps the file open after fclose closes the stream's own descriptor.
    const int fd = ::dup(fileno(file));
    std::fclose(file);
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

}  // namespace

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& input) {
    const int in = scratchFile(input);
    const int out = scratchFile("");
    const int err = scratchFile("");
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::setenv("LC_ALL", "C", 1);  // the code page 437 bar cells, whatever the caller's locale
        // execv takes the program path again as argv[0] and needs a null pointer to end the list.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int raw = 0;
    ::waitpid(child, &raw, 0);
    ProcessResult result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    // The child wrote through descriptors sharing these offsets, so each file is rewound before
    // reading.
    for (auto [fd, text] : {std::pair{out, &result.output}, std::pair{err, &result.errors}}) {
        ::lseek(fd, 0, SEEK_SET);
        char chunk[65536];
        for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) text->append(chunk, std::size_t(n));
        ::close(fd);
    }
    ::close(in);
    return result;
}

}  // namespace romdig::test
