// romdig extracting the builder's default 64 MB image into an empty folder, with
// standard output to /dev/null, interactively and in batch mode, against a plain program that writes the same
// bytes to the same number of files.
#include <algorithm>
#include <cstdio>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include "bench_support.h"
#include "files.h"
#include "sample_rom.h"

namespace {

// 64 MiB (67,108,864 bytes). It is used as the image size, as the resource budget passed to the
// builder, and in the peak-memory target that main prints.
constexpr std::uint64_t imageBytes = 64ull << 20;
// Resources in the image; --rows=N sets it (the default is the builder's 1,500).
std::size_t rowCount = romgen::defaultCount;

// State shared by all three benchmarks and by main. romdigPeakKiB only grows, across every run of
// both romdig benchmarks, and main reads it after they all finish.
struct Setup {
    std::filesystem::path root, image, romdigOut, plainOut;
    std::uint64_t largestResource = 0;
    long romdigPeakKiB = 0;
};

// The lambda runs on the first call only. rowCount must therefore be final before this is first
// called, as it is in main.
Setup& setup() {
    static Setup s = [] {
        Setup made;
        made.root = bench::makeScratchDir("extract-bench");
        made.image = made.root / "image" / "game.z64";
        made.romdigOut = made.root / "romdig";
        made.plainOut = made.root / "plain";
        // The image gets a folder of its own, so emptying either output folder never deletes it or
        // the game.db written beside it.
        for (const auto& dir : {made.image.parent_path(), made.romdigOut, made.plainOut})
            std::filesystem::create_directories(dir);
        romgen::Layout layout;
        layout.imageSize = imageBytes;
        const auto resources = romgen::defaultResources(11, true, rowCount, imageBytes);
        // Decoded size of the biggest resource. It enters the peak-memory target printed at the
        // end.
        for (const auto& r : resources) made.largestResource = std::max<std::uint64_t>(made.largestResource, r.data.size());
        bench::writeWholeFile(made.image, romgen::buildRom(resources, layout).image);
        return made;
    }();
    return s;
}

struct OutputFile {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// Every file one romdig run leaves, the table file included.
std::vector<OutputFile> romdigOutput() {
    // Reads whatever romdigOut holds at the time. plainWrites calls this after the romdig
    // benchmarks, so it sees the files of their last run.
    std::vector<OutputFile> files;
    for (const auto& entry : std::filesystem::directory_iterator(setup().romdigOut))
        files.push_back({entry.path().filename().string(), *romdig::readFile(entry.path())});
    // The table file lands next to the image, not in romdig's working folder, so it is fetched
    // separately.
    const auto db = setup().image.parent_path() / "game.db";
    files.push_back({"game.db", *romdig::readFile(db)});
    return files;
}

// romdig as run by hand (`romdig IMAGE`), or from a script (`romdig --batch -q IMAGE`).
void extractWith(benchmark::State& state, const std::vector<std::string>& options) {
    auto& s = setup();
    std::size_t files = 0;
    std::vector<std::string> arguments = options;
    arguments.push_back(s.image.string());
    for (auto _ : state) {
        // Clearing the folder is untimed. Each timed run starts on an empty folder.
        state.PauseTiming();
        bench::emptyDir(s.romdigOut);
        state.ResumeTiming();
        // Runs in romdigOut with no input answers.
        const auto run = bench::runChild(ROMDIG_PATH, arguments, s.romdigOut, "");
        if (run.status != 0) state.SkipWithError("romdig failed");
        s.romdigPeakKiB = std::max(s.romdigPeakKiB, run.peakKiB);
    }
    for (const auto& entry : std::filesystem::directory_iterator(s.romdigOut)) {
        (void)entry;
        ++files;
    }
    // The +1 counts game.db, which sits outside romdigOut. That makes this count match the file
    // count plainWrites reports from romdigOutput.
    state.counters["files"] = static_cast<double>(files + 1);
}

void romdigExtract(benchmark::State& state) { extractWith(state, {}); }
void romdigBatchQuiet(benchmark::State& state) { extractWith(state, {"--batch", "-q"}); }

void plainWrites(benchmark::State& state) {
    auto& s = setup();
    // Loaded once, before the loop, so only the writes are timed.
    const auto files = romdigOutput();
    std::uint64_t bytes = 0;
    for (const auto& f : files) bytes += f.bytes.size();
    for (auto _ : state) {
        state.PauseTiming();
        bench::emptyDir(s.plainOut);
        state.ResumeTiming();
        for (const auto& f : files) {
            const int fd = ::open((s.plainOut / f.name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            // A short write counts as a failure, just as a failed open does.
            if (fd < 0 || ::write(fd, f.bytes.data(), f.bytes.size()) != static_cast<ssize_t>(f.bytes.size()))
                state.SkipWithError("write failed");
            ::close(fd);
        }
    }
    state.counters["files"] = static_cast<double>(files.size());
    state.counters["MB"] = static_cast<double>(bytes) / 1048576.0;
}

// A fixed 3 iterations, because each iteration writes a full 64 MB extraction.
BENCHMARK(romdigExtract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(romdigBatchQuiet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(plainWrites)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // Taken out before the benchmark library sees the arguments.
    int kept = 1;
    // Strips --rows=N out of argv and shifts the remaining arguments down in place, with kept as
    // the next free slot.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // rfind starting at position 0 only tests for the prefix. substr(7) skips the seven
        // characters of "--rows=".
        if (argument.rfind("--rows=", 0) == 0)
            rowCount = std::stoul(argument.substr(7));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    std::printf("%zu rows\n", rowCount);
    setup();  // the image is built before anything is timed
    // Each pair reports the first benchmark's time relative to the plain-write baseline.
    const int status = bench::runWithRatios(argc, argv, {{"romdigExtract", "plainWrites"}, {"romdigBatchQuiet", "plainWrites"}});
    const auto& s = setup();
    const double mb = 1048576.0;
    // For example, a 0.25 MB largest resource gives a target of 64 + 0.5 + 16 = 80.5 MB.
    std::printf("romdig peak memory %.1f MB; target below image %.1f MB + 2 x largest resource %.1f MB + 16 MB = %.1f MB\n",
                s.romdigPeakKiB / 1024.0, imageBytes / mb, s.largestResource / mb,
                (imageBytes + 2 * s.largestResource) / mb + 16);
    std::filesystem::remove_all(s.root);
    return status;
}
