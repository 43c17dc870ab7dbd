// Packing an extracted folder of the builder's 64 MB image back into an image, against
// baselines measured in the same run: an untouched folder against copying the image
// (read once, written once), and a folder whose every decoded block was edited against
// encoding every block on the same threads.
#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "bench_support.h"
#include "files.h"
#include "sample_rom.h"
#include "yaz0_encoder.h"

namespace {

constexpr std::uint64_t imageBytes = 64ull << 20;

struct Setup {
    std::filesystem::path root, image, untouched, edited, output, copy;
    std::vector<std::filesystem::path> blockFiles;  // the edited decoded blocks
};

Setup& setup() {
    static Setup s = [] {
        Setup made;
        made.root = bench::makeScratchDir("pack-bench");
        made.image = made.root / "game.z64";
        made.untouched = made.root / "untouched";
        made.edited = made.root / "edited";
        made.output = made.root / "packed.z64";
        made.copy = made.root / "copy.z64";
        auto resources = romgen::defaultResources(11, true, romgen::defaultCount, imageBytes);
        for (auto& r : resources) r.blocks = 1;  // a cartridge stores each file in one block
        romgen::Layout layout;
        layout.imageSize = imageBytes;
        layout.bootCode = romdig::CicKind::cic6102;
        bench::writeWholeFile(made.image, romgen::buildRom(resources, layout).image);
        for (const auto& folder : {made.untouched, made.edited}) {
            const auto run = bench::runChild(ROMDIG_PATH, {"-b", "-q", made.image.string(), "-o", folder.string()},
                                             made.root, "");
            if (run.status != 0) std::fprintf(stderr, "extraction failed\n");
        }
        // One byte of every decoded block changed: every compressed row is encoded anew.
        for (const auto& entry : std::filesystem::directory_iterator(made.edited)) {
            const std::string name = entry.path().filename().string();
            if (name.size() < 2 || name.substr(name.size() - 2) != " 0") continue;
            auto bytes = *romdig::readFile(entry.path().string());
            if (bytes.empty()) continue;
            bytes[bytes.size() / 2] ^= 0x01;
            bench::writeWholeFile(entry.path(), bytes);
            made.blockFiles.push_back(entry.path());
        }
        return made;
    }();
    return s;
}

// Each run writes 64 MB: flush the earlier runs' dirty pages outside the timing.
void settleDisk() { ::sync(); }

void pack(benchmark::State& state, const std::filesystem::path& folder) {
    auto& s = setup();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(s.output);
        settleDisk();
        state.ResumeTiming();
        const auto run = bench::runChild(
            ROMDIG_PATH, {"pack", s.image.string(), folder.string(), "-o", s.output.string()}, s.root, "");
        if (run.status != 0) state.SkipWithError("pack failed");
    }
}

void romdigPackUntouched(benchmark::State& state) { pack(state, setup().untouched); }
void romdigPackEdited(benchmark::State& state) { pack(state, setup().edited); }

// The least an untouched pack must do: read the image and write it to a new file.
void copyImage(benchmark::State& state) {
    auto& s = setup();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(s.copy);
        settleDisk();
        state.ResumeTiming();
        const auto image = *romdig::readFile(s.image.string());
        const int fd = ::open(s.copy.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd < 0 || ::write(fd, image.data(), image.size()) != static_cast<ssize_t>(image.size()))
            state.SkipWithError("write failed");
        ::close(fd);
    }
}

// What an edited pack cannot avoid: reading every edited block and encoding it, on as
// many threads as pack uses.
void encodeEveryBlock(benchmark::State& state) {
    auto& s = setup();
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    for (auto _ : state) {
        std::atomic<std::size_t> next{0}, bytes{0};
        const auto work = [&] {
            for (std::size_t i; (i = next++) < s.blockFiles.size();) {
                const auto data = *romdig::readFile(s.blockFiles[i].string());
                bytes += romdig::encodeYaz0Stream(data).size();
            }
        };
        std::vector<std::thread> helpers;
        for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
        work();
        for (auto& helper : helpers) helper.join();
        benchmark::DoNotOptimize(bytes.load());
    }
}

BENCHMARK(romdigPackUntouched)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(copyImage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(romdigPackEdited)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(encodeEveryBlock)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    setup();  // the image and folders are made before anything is timed
    const int status = bench::runWithRatios(
        argc, argv, {{"romdigPackUntouched", "copyImage"}, {"romdigPackEdited", "encodeEveryBlock"}});
    std::filesystem::remove_all(setup().root);
    return status;
}
