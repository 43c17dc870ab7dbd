/*
 * Helpers shared by the romdig benchmarks: a console reporter that stores each benchmark's mean
 * real time and prints measured-to-baseline ratios once all runs finish, a scratch-folder maker
 * and cleaner, a child-process runner that reports exit status and peak resident memory, and a
 * whole-file writer. runWithRatios is the entry point: it initialises the library, runs every
 * registered benchmark through the reporter, then shuts down.
 */
#include "bench_support.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
        if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
        // Keyed by function name, so a later run of the same function overwrites an earlier one;
        // the zero-iteration check above keeps this division defined.
        seconds_[run.run_name.function_name] = run.real_accumulated_time / static_cast<double>(run.iterations);
    }
}

void RatioReporter::Finalize() {
    ConsoleReporter::Finalize();
    for (const auto& [measured, baseline] : pairs_) {
        const auto m = seconds_.find(measured);
        const auto b = seconds_.find(baseline);
        // A pair is skipped when either side never ran, for example when a filter left it out.
        if (m == seconds_.end() || b == seconds_.end()) continue;
        std::printf("ratio %s / %s = %.2fx\n", measured.c_str(), baseline.c_str(), m->second / b->second);
    }
    std::fflush(stdout);
}

int runWithRatios(int argc, char** argv, std::vector<std::pair<std::string, std::string>> pairs) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

std::filesystem::path makeScratchDir(const std::string& stem) {
    std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
    // mkdtemp replaces the trailing XXXXXX in the buffer itself, so the returned pattern names the
    // folder that now exists.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

void emptyDir(const std::filesystem::path& dir) {
    // The folder itself stays; only its contents are removed.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(entry.path());
}

ChildRun runChild(const std::string& program, const std::vector<std::string>& args,
                  const std::filesystem::path& workDir, const std::string& input) {
    // The input goes through a temporary file, so the child reads it from the start without a pipe
    // that could fill and block.
    FILE* in = std::tmpfile();
    std::fwrite(input.data(), 1, input.size(), in);
    std::fflush(in);
    std::rewind(in);
    const pid_t child = ::fork();
    if (child == 0) {
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(fileno(in), STDIN_FILENO);
        ::dup2(devNull, STDOUT_FILENO);
        // 126 marks a bad working folder and 127 below a failed exec, both seen by the caller as
        // nonzero status.
        if (::chdir(workDir.c_str()) != 0) ::_exit(126);
        ::setenv("LC_ALL", "C", 1);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int raw = 0;
    rusage usage {};
    ::wait4(child, &raw, 0, &usage);
    std::fclose(in);
    // A signal-killed child gives -1; ru_maxrss is the child's peak resident set, which Linux
    // reports in KiB.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, usage.ru_maxrss};
}

void writeWholeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace bench
