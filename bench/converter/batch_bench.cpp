// orderflip --to on 20 images of 8 MB in one call, against one cp call copying
// the same 20 files followed by an fsync of every copy: orderflip makes each
// image reach the disk before it reports it, so the baseline does too. Also the
// same 20 images converted by 20 calls of one file each, which the one call
// must not be slower than.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// posix_spawnp needs the parent's environment to pass on to the child.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int fileCount = 20;
// 8u << 20 is 8,388,608 bytes, so the twenty images hold 160 MiB in all.
constexpr std::size_t fileSize = 8u << 20;
// Both folders are relative, so they land in the working directory of the benchmark.
const fs::path imageDir = "orderflip-batch-images";
const fs::path copyDir = "orderflip-batch-copies";

std::vector<std::string> imagePaths() {
    std::vector<std::string> paths;
    // Names come out in the same order each call, image-0.z64 through image-19.z64.
    for (int i = 0; i < fileCount; ++i) paths.push_back((imageDir / ("image-" + std::to_string(i) + ".z64")).string());
    return paths;
}

// Big-endian images of varied bytes.
void writeImages() {
    // Clearing first keeps files from an interrupted earlier run from changing the set.
    fs::remove_all(imageDir);
    fs::create_directory(imageDir);
    std::vector<std::uint8_t> bytes(fileSize);
    // The index times a constant, shifted right 13 and cut to 8 bits, varies the bytes so no
    // stretch of the image is uniform.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    const std::uint8_t firstWord[] = {0x80, 0x37, 0x12, 0x40};
    // Every image gets the same first word, the one the comment above calls big-endian.
    std::memcpy(bytes.data(), firstWord, sizeof firstWord);
    for (const std::string& path : imagePaths()) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}

// Arguments are taken by value because argv needs non-const char pointers into them; the result is
// true only if the child started, was reaped, and exited normally with status 0.
bool runProgram(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The per-file lines are not part of the measure.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output goes to /dev/null; standard error still reaches the terminal.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = 0;
    const bool started = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Each run converts: the target flips between little and big endian.
const char* nextTarget() {
    // The static flag is shared by both orderflip benchmarks and persists across iterations, so
    // the first call returns n64, the next z64, and so on.
    static bool little = false;
    little = !little;
    return little ? "n64" : "z64";
}

void bmOrderflipOneCall(benchmark::State& state) {
    writeImages();
    for (auto _ : state) {
        std::vector<std::string> arguments{ORDERFLIP_PATH, "--to", nextTarget()};
        for (const std::string& path : imagePaths()) arguments.push_back(path);
        if (!runProgram(arguments)) {
            state.SkipWithError("orderflip failed");
            break;
        }
    }
    fs::remove_all(imageDir);
}

void bmOrderflipCallPerFile(benchmark::State& state) {
    writeImages();
    for (auto _ : state) {
        // Chosen once per iteration, so all twenty single-file calls in it convert in the same
        // direction.
        const char* target = nextTarget();
        for (const std::string& path : imagePaths()) {
            if (!runProgram({ORDERFLIP_PATH, "--to", target, path})) {
                state.SkipWithError("orderflip failed");
                break;
            }
        }
    }
    fs::remove_all(imageDir);
}

void bmCpAndFsync(benchmark::State& state) {
    writeImages();
    for (auto _ : state) {
        // Recreated each iteration because the end of the iteration removes it.
        fs::create_directory(copyDir);
        std::vector<std::string> arguments{"cp"};
        for (const std::string& path : imagePaths()) arguments.push_back(path);
        arguments.push_back(copyDir.string());
        if (!runProgram(arguments)) {
            state.SkipWithError("cp failed");
            break;
        }
        for (const auto& entry : fs::directory_iterator(copyDir)) {
            const int copy = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
            // A failed fsync marks the benchmark skipped but the loop still visits the remaining
            // copies.
            if (copy < 0 || ::fsync(copy) != 0) state.SkipWithError("fsync failed");
            if (copy >= 0) ::close(copy);
        }
        // Deleting the copies is outside the timing, as the images themselves are never deleted in
        // the orderflip runs.
        state.PauseTiming();
        fs::remove_all(copyDir);
        state.ResumeTiming();
    }
    fs::remove_all(imageDir);
}

// Keeps the mean real time of every run by name, for the ratios at the end.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Aggregate rows such as mean or median are skipped, so only per-iteration results are
            // kept.
            if (run.run_type != Run::RT_Iteration) continue;
            std::string name = run.benchmark_name();
            // Every name registered here ends in /20x8MB, so cutting at the first slash leaves
            // cp+fsync, orderflip or orderflip-per-file, the keys used below.
            name.resize(name.find('/'));
            // The adjusted real time is per iteration, in the benchmark's unit, milliseconds here.
            times[name] = run.GetAdjustedRealTime();
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const struct {
        const char* name;
        void (*function)(benchmark::State&);
    } runs[] = {{"cp+fsync", bmCpAndFsync}, {"orderflip", bmOrderflipOneCall},
                {"orderflip-per-file", bmOrderflipCallPerFile}};
    for (const auto& run : runs) {
        benchmark::RegisterBenchmark((std::string(run.name) + "/20x8MB").c_str(), run.function)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(2.0);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto& t = reporter.times;
    std::printf("\nRatios (same run; every copy and every image flushed to disk):\n");
    if (t.count("cp+fsync") && t.count("orderflip")) {
        // For example, orderflip at 900 ms against cp+fsync at 500 ms gives 1.80, within the
        // target.
        const double ratio = t.at("orderflip") / t.at("cp+fsync");
        std::printf("  %-52s %.2fx cp+fsync's time (target <= 2.00)%s\n", "orderflip --to, 20 files of 8 MB in one call",
                    ratio, ratio <= 2.0 ? "" : "  ABOVE TARGET");
    }
    if (t.count("orderflip-per-file") && t.count("orderflip")) {
        // Below 1.00 the single call beats twenty separate calls; 1.00 means equal times.
        const double ratio = t.at("orderflip") / t.at("orderflip-per-file");
        std::printf("  %-52s %.2fx the time of one call per file (target <= 1.00)%s\n",
                    "orderflip --to, one call for 20 files", ratio, ratio <= 1.0 ? "" : "  ABOVE TARGET");
    }
    return 0;
}
