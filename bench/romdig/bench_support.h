// Shared pieces of the romdig benchmarks: ratios against a baseline measured in
// the same run, scratch folders, and child processes with their peak memory.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// Prints the usual table, then "measured / baseline" ratios of mean real time,
// benchmarks named by their function.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs) : pairs_(std::move(pairs)) {}
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    std::vector<std::pair<std::string, std::string>> pairs_;  // (measured, baseline)
    std::map<std::string, double> seconds_;
};

// Runs the registered benchmarks and prints the ratios of the given pairs.
int runWithRatios(int argc, char** argv, std::vector<std::pair<std::string, std::string>> pairs);

std::filesystem::path makeScratchDir(const std::string& stem);
void emptyDir(const std::filesystem::path& dir);

struct ChildRun {
    int status = -1;
    long peakKiB = 0;  // the child's maximum resident set
};

// Runs `program args` in `workDir` with `input` on standard input and standard
// output to /dev/null.
ChildRun runChild(const std::string& program, const std::vector<std::string>& args,
                  const std::filesystem::path& workDir, const std::string& input);

void writeWholeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace bench
