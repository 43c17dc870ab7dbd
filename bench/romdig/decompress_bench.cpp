// Decompressing the builder's 64 MB image against the sum of its parts measured in the
// same run: reading the image once, decoding every block in memory, writing the
// output once. Also the command's peak memory against input + output + 16 MB.
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

#include "bench_support.h"
#include "decompressor.h"
#include "files.h"
#include "sample_rom.h"
#include "yaz0.h"

namespace {

constexpr std::uint64_t imageBytes = 64ull << 20;

struct Setup {
    std::filesystem::path root, image, output, plainOutput;
    std::uint64_t outputBytes = 0;
    long peakKiB = 0;
};

Setup& setup() {
    static Setup s = [] {
        Setup made;
        made.root = bench::makeScratchDir("decompress-bench");
        made.image = made.root / "game.z64";
        made.output = made.root / "game.decompressed.z64";
        made.plainOutput = made.root / "plain.z64";
        auto resources = romgen::defaultResources(11, true, romgen::defaultCount, imageBytes);
        for (auto& r : resources) r.blocks = 1;  // a cartridge stores each file in one block
        romgen::Layout layout;
        layout.imageSize = imageBytes;
        layout.bootCode = romdig::CicKind::cic6102;
        bench::writeWholeFile(made.image, romgen::buildRom(resources, layout).image);
        return made;
    }();
    return s;
}

// Each run writes 82 MB: flush the earlier runs' dirty pages outside the timing, so
// that no run pays for another's writeback.
void settleDisk() { ::sync(); }

void romdigDecompress(benchmark::State& state) {
    auto& s = setup();
    for (auto _ : state) {
        // A new output each time, as in a user's run without --force.
        state.PauseTiming();
        std::filesystem::remove(s.output);
        settleDisk();
        state.ResumeTiming();
        const auto run = bench::runChild(ROMDIG_PATH, {"decompress", s.image.string(), "-o", s.output.string()}, s.root, "");
        if (run.status != 0) state.SkipWithError("decompress failed");
        s.peakKiB = std::max(s.peakKiB, run.peakKiB);
    }
    s.outputBytes = std::filesystem::file_size(s.output);
}

// The same work with nothing around it: one read, every block decoded into one
// output buffer at its address, one write.
void sumOfParts(benchmark::State& state) {
    auto& s = setup();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(s.plainOutput);
        settleDisk();
        state.ResumeTiming();
        const auto image = *romdig::readFile(s.image.string());
        const auto table = *romdig::findLayoutTable(image);
        std::uint32_t end = 0;
        for (const auto& row : table.rows) end = std::max(end, row.end);
        std::vector<std::uint8_t> out(end + 288);
        for (const auto& row : table.rows) {
            const std::uint32_t length = row.end - row.start;
            if (romdig::isCompressedRow(row)) {
                const auto* stream = image.data() + row.storedStart + 16;
                romdig::decodeYaz0(stream, static_cast<std::int32_t>(row.storedEnd - row.storedStart - 16),
                                   out.data() + row.start, static_cast<std::int32_t>(length + 288),
                                   static_cast<std::int32_t>(length));
            } else if (!romdig::isAbsentRow(row)) {
                std::copy_n(image.data() + row.storedStart, length, out.data() + row.start);
            }
        }
        const int fd = ::open(s.plainOutput.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd < 0 || ::write(fd, out.data(), end) != static_cast<ssize_t>(end)) state.SkipWithError("write failed");
        ::close(fd);
    }
}

BENCHMARK(romdigDecompress)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(sumOfParts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    setup();  // the image is built before anything is timed
    const int status = bench::runWithRatios(argc, argv, {{"romdigDecompress", "sumOfParts"}});
    const auto& s = setup();
    const double mb = 1048576.0;
    std::printf("decompress peak memory %.1f MB; target at most input %.1f MB + output %.1f MB + 16 MB = %.1f MB\n",
                s.peakKiB / 1024.0, imageBytes / mb, s.outputBytes / mb, (imageBytes + s.outputBytes) / mb + 16);
    std::filesystem::remove_all(s.root);
    return status;
}
