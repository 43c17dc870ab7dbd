// Runs a built program as a child process with a given standard input.
#pragma once

#include <string>
#include <vector>

namespace romdig::test {

struct ProcessResult {
    int status = -1;     // exit status, or -1 when it did not exit normally
    std::string output;  // everything written to standard output
    std::string errors;  // everything written to standard error
};

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& input);

}  // namespace romdig::test
