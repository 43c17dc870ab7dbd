// Discovery (both scans, answering Y to both questions) over a 64 MB image whose
// database and table sit at its very end, against reading the same file once.
#include <fstream>
#include <iostream>
#include <sstream>

#include "bench_support.h"
#include "console.h"
#include "discovery.h"
#include "files.h"
#include "progress.h"
#include "sample_rom.h"

namespace {

constexpr std::uint64_t imageBytes = 64ull << 20;

const std::filesystem::path& imagePath() {
    static const std::filesystem::path path = [] {
        const auto dir = bench::makeScratchDir("discovery-bench");
        romgen::Layout layout;
        layout.tablesAtEnd = true;
        layout.imageSize = imageBytes;
        layout.extraNames = 1;  // counts differ, so a child run can stop at the reconciliation question
        const auto built =
            romgen::buildRom(romgen::defaultResources(7, false, romgen::defaultCount, imageBytes), layout);
        bench::writeWholeFile(dir / "end.z64", built.image);
        return dir / "end.z64";
    }();
    return path;
}

void readOnce(benchmark::State& state) {
    for (auto _ : state) {
        auto bytes = romdig::readFile(imagePath());
        benchmark::DoNotOptimize(bytes);
    }
}

void discovery(benchmark::State& state) {
    std::ofstream devNull("/dev/null");
    std::size_t rows = 0;
    for (auto _ : state) {
        const auto image = romdig::loadImage(imagePath());
        std::istringstream answers("y y");
        romdig::Console console(answers, devNull);
        romdig::ProgressBar bar(devNull, romdig::CellStyle::codePage437);
        const auto names = romdig::scanNameDatabase(image.bytes(), romdig::ByteOrder::bigEndian, console, bar);
        const auto table = romdig::scanFileTable(image.bytes(), romdig::ByteOrder::bigEndian, names.position, console, bar);
        rows = table.size();
    }
    state.counters["rows"] = static_cast<double>(rows);
}

BENCHMARK(readOnce)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(discovery)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    imagePath();  // built before anything is timed
    const int status = bench::runWithRatios(argc, argv, {{"discovery", "readOnce"}});
    // The whole program up to the reconciliation question, for its peak memory.
    const auto run = bench::runChild(ROMDIG_PATH, {imagePath().string()}, imagePath().parent_path(), "y y x");
    std::printf("romdig discovery run: exit %d, peak memory %.1f MB for a %.1f MB image (%.1f MB above it)\n",
                run.status, run.peakKiB / 1024.0, imageBytes / 1048576.0, run.peakKiB / 1024.0 - imageBytes / 1048576.0);
    std::filesystem::remove_all(imagePath().parent_path());
    return status;
}
