// convertImage for all six conversions against memcpy of the same 64 MB; reading
// a 64 MB image into a buffer with and without the huge-page hint, back to back
// and with a pause between reads as between two swaps; and the whole swap of a
// 64 MB file (no backup) against cp of that file followed by fsync.
#include "byte_order.h"
#include "engine.h"
#include "files.h"
#include "image_buffer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <fstream>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Passed to posix_spawnp so cp inherits this process's environment.
extern char** environ;

namespace {

using orderflip::ByteOrder;

// 64u << 20 is 67,108,864 bytes.
constexpr std::size_t imageSize = 64u << 20;
const std::string imagePath = "orderflip-bench.z64";
const std::string copyPath = "orderflip-bench-copy.z64";

std::vector<std::uint8_t> filledBuffer() {
    std::vector<std::uint8_t> buffer(imageSize);
    // Same index-derived filling as the batch benchmark, so the bytes vary across the whole
    // buffer.
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    return buffer;
}

void bmMemcpy(benchmark::State& state) {
    const auto source = filledBuffer();
    // Filled with 1 so its pages are already touched before the timing starts.
    std::vector<std::uint8_t> target(imageSize, 1);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), imageSize);
        benchmark::DoNotOptimize(target.data());
        // DoNotOptimize and ClobberMemory keep the copy from being dropped as unused.
        benchmark::ClobberMemory();
    }
    // Reported as bytes per second, comparable with the convertImage rows.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * imageSize));
}

void bmConvert(benchmark::State& state, ByteOrder from, ByteOrder to) {
    auto buffer = filledBuffer();
    for (auto _ : state) {
        // The same buffer is converted in place each iteration with fixed from and to orders; only
        // the pass over 64 MB is timed.
        orderflip::convertImage(buffer.data(), buffer.size(), from, to);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * imageSize));
}

// Answers No to both questions and flips the target each time, so every swap converts.
struct BenchView final : orderflip::ConverterView {
    ByteOrder target = ByteOrder::LittleEndian;
    // Every question gets No, which the comment above ties to skipping both prompts.
    bool askYesNo(std::string_view) override { return false; }
    ByteOrder selectedTarget() override { return target; }
    void showOrder(ByteOrder) override {}
    void setSwapBusy(bool) override {}
    void setProgressRange(int, int) override {}
    // DoNotOptimize keeps the progress updates from being removed as having no effect.
    void setProgress(int position) override { benchmark::DoNotOptimize(position); }
    void setCaption(std::string_view) override {}
    // Messages go to standard error, so a failing swap shows why.
    void showMessage(std::string_view text) override { std::fprintf(stderr, "%.*s\n", int(text.size()), text.data()); }
};

void writeImage() {
    auto buffer = filledBuffer();
    // A big-endian image, as the swap checks before writing.
    const std::uint8_t firstWord[] = {0x80, 0x37, 0x12, 0x40};
    std::memcpy(buffer.data(), firstWord, sizeof firstWord);
    std::ofstream out(imagePath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
}

// One read as a swap does it: a fresh buffer, the whole file, the buffer released.
// `pause` leaves the machine alone between reads, as a user does between swaps.
void bmReadImage(benchmark::State& state, orderflip::PageHint hint, std::chrono::milliseconds pause) {
    writeImage();
    // File handle and buffer are built inside the loop, so allocation and opening are part of each
    // timed read.
    for (auto _ : state) {
        orderflip::FileHandle file;
        std::uint64_t size = 0;
        orderflip::ImageBuffer image;
        if (orderflip::openForUpdate(imagePath, file, size) != 0 || !image.allocate(size, hint) ||
            orderflip::readWhole(file.get(), image.data(), image.size()) != 0) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(image.data());
        // Released before the pause, so the pause happens with the memory already given back.
        image.release();
        if (pause.count() > 0) {
            // The sleep is excluded from the measured time.
            state.PauseTiming();
            std::this_thread::sleep_for(pause);
            state.ResumeTiming();
        }
    }
    ::unlink(imagePath.c_str());
}

void bmSwapFile(benchmark::State& state) {
    writeImage();
    // The state starts as big-endian, matching the first word writeImage puts in the file.
    orderflip::RomState rom{imagePath, imagePath, true, ByteOrder::BigEndian};
    BenchView view;
    for (auto _ : state) {
        // The target is always the opposite of the current order, so each iteration flips the
        // file.
        view.target = rom.currentOrder == ByteOrder::BigEndian ? ByteOrder::LittleEndian : ByteOrder::BigEndian;
        orderflip::swapRom(rom, view);
    }
    // After the last iteration the current order must equal the last target, else the final swap
    // did not finish.
    if (rom.currentOrder != view.target) state.SkipWithError("swap did not complete");
    ::unlink(imagePath.c_str());
}

void bmCp(benchmark::State& state) {
    writeImage();
    for (auto _ : state) {
        char cp[] = "cp";
        // The casts only satisfy the char* argv type; posix_spawnp receives the strings as they
        // are.
        std::vector<char*> argv{cp, const_cast<char*>(imagePath.c_str()), const_cast<char*>(copyPath.c_str()), nullptr};
        pid_t pid = 0;
        int status = 0;
        if (::posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0 ||
            ::waitpid(pid, &status, 0) != pid || status != 0) {
            state.SkipWithError("cp failed");
            break;
        }
        // A swap makes its file last before it reports success; so does the baseline.
        const int copy = ::open(copyPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (copy < 0 || ::fsync(copy) != 0) state.SkipWithError("fsync failed");
        if (copy >= 0) ::close(copy);
        // Removing the copy is kept out of the timing.
        state.PauseTiming();
        ::unlink(copyPath.c_str());
        state.ResumeTiming();
    }
    ::unlink(imagePath.c_str());
}

// "name/iterations:8/real_time" -> "name"
std::string baseName(std::string name) {
    // Benchmark names here contain slashes of their own, so only known suffixes are cut: for
    // example, read/64MB/plain/paused/iterations:8/real_time loses /real_time, then /iterations:8,
    // leaving read/64MB/plain/paused.
    for (const char* suffix : {"/real_time", "/iterations:"}) {
        const auto at = name.find(suffix);
        if (at != std::string::npos) name.resize(at);
    }
    return name;
}

// Keeps the mean real time of every run by name, for the ratios at the end.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Only per-iteration rows are stored, keyed by the name as registered.
            if (run.run_type == Run::RT_Iteration) times[baseName(run.benchmark_name())] = run.GetAdjustedRealTime();
        }
    }
};

const char* name(ByteOrder order) {
    switch (order) {
    case ByteOrder::BigEndian: return "BigEndian";
    case ByteOrder::LittleEndian: return "LittleEndian";
    case ByteOrder::DoctorV64: return "DoctorV64";
    case ByteOrder::None: break;
    }
    // ByteOrder::None falls through the switch to this return.
    return "None";
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const std::string memcpyName = "memcpy/64MB";
    benchmark::RegisterBenchmark(memcpyName.c_str(), bmMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
    const ByteOrder orders[] = {ByteOrder::BigEndian, ByteOrder::LittleEndian, ByteOrder::DoctorV64};
    // Kept alive after registration and reused as the lookup keys for the ratios below.
    std::vector<std::string> convertNames;
    for (ByteOrder from : orders) {
        for (ByteOrder to : orders) {
            // Three orders minus the same-order pairs gives six conversions.
            if (from == to) continue;
            convertNames.push_back(std::string("convertImage/64MB/") + name(from) + "->" + name(to));
            benchmark::RegisterBenchmark(convertNames.back().c_str(), bmConvert, from, to)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    using orderflip::PageHint;
    using std::chrono::milliseconds;
    const struct {
        const char* name;
        PageHint hint;
        milliseconds pause;
    } reads[] = {
        {"read/64MB/plain/back-to-back", PageHint::Plain, milliseconds(0)},
        {"read/64MB/huge/back-to-back", PageHint::Huge, milliseconds(0)},
        {"read/64MB/plain/paused", PageHint::Plain, milliseconds(1000)},
        {"read/64MB/huge/paused", PageHint::Huge, milliseconds(1000)},
    };
    for (const auto& read : reads) {
        auto* registered = benchmark::RegisterBenchmark(read.name, bmReadImage, read.hint, read.pause)
                               ->Unit(benchmark::kMillisecond)
                               ->UseRealTime();
        // Each paused read costs a second of waiting.
        if (read.pause.count() > 0) registered->Iterations(8);
    }
    benchmark::RegisterBenchmark("cp+fsync/64MB", bmCp)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("swapRom/64MB", bmSwapFile)->Unit(benchmark::kMillisecond)->UseRealTime();

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto& t = reporter.times;
    std::printf("\nRatios (same run):\n");
    if (t.count(memcpyName)) {
        for (const auto& convert : convertNames) {
            if (!t.count(convert)) continue;
            // Speed relative to memcpy is memcpy's time over convert's: memcpy at 10 ms and a
            // conversion at 25 ms gives 0.40, meeting the 0.30 target.
            const double speed = t.at(memcpyName) / t.at(convert);
            std::printf("  %-44s %.2fx memcpy's speed (target >= 0.30)%s\n", convert.c_str(), speed,
                        speed >= 0.3 ? "" : "  BELOW TARGET");
        }
    }
    // The hint is kept only if it wins when paused, as in real use.
    for (const char* pattern : {"back-to-back", "paused"}) {
        const std::string plain = std::string("read/64MB/plain/") + pattern;
        const std::string huge = std::string("read/64MB/huge/") + pattern;
        if (!t.count(plain) || !t.count(huge)) continue;
        // Below 1.00 the huge-page hint read faster than plain pages under that pattern.
        std::printf("  %-44s %.2fx the plain pages' time%s\n", ("read/64MB/huge/" + std::string(pattern)).c_str(),
                    t.at(huge) / t.at(plain), std::string(pattern) == "paused" ? " (decides the default)" : "");
    }
    if (t.count("cp+fsync/64MB") && t.count("swapRom/64MB")) {
        // For example, swapRom at 120 ms against cp+fsync at 80 ms gives 1.50, within the 2.00
        // target.
        const double ratio = t.at("swapRom/64MB") / t.at("cp+fsync/64MB");
        std::printf("  %-44s %.2fx cp+fsync's time (target <= 2.00)%s\n", "swapRom/64MB (no backup)", ratio,
                    ratio <= 2.0 ? "" : "  ABOVE TARGET");
    }
    return 0;
}
