// Compressing the rows of the builder's 64 MB image, laid out as a cartridge, on two
// threads against the same encoder over the same rows on one, in the same run.
// Goal: at most 0.6x on two cores. Also the encoder's time per MB against the plain
// rule's, over a slice of the same rows.
#include <algorithm>
#include <cstdio>
#include <span>

#include "bench_support.h"
#include "decompressor.h"
#include "layout/compressor.h"
#include "layout/row_choice.h"
#include "sample_rom.h"
#include "yaz0_encoder.h"
#include "yaz0_plain_encoder.h"

namespace {

constexpr std::uint64_t imageBytes = 64ull << 20;
// The plain rule is slow: it gets the first rows up to this many bytes.
constexpr std::uint64_t sliceBytes = 2u << 20;

struct Setup {
    std::vector<std::uint8_t> decompressed;
    romdig::LayoutTable table;
    std::vector<bool> compress;
    std::uint64_t rowBytes = 0;  // the bytes the chosen rows hold
    std::vector<std::span<const std::uint8_t>> slice;  // chosen rows for the plain rule
    std::uint64_t sliceRowBytes = 0;
};

const Setup& setup() {
    static const Setup s = [] {
        Setup made;
        auto resources = romgen::defaultResources(11, true, romgen::defaultCount, imageBytes);
        for (auto& r : resources) r.blocks = 1;  // a cartridge stores each file in one block
        romgen::Layout layout;
        layout.arrangement = romgen::Arrangement::decomp;
        layout.bootCode = romdig::CicKind::cic6102;
        const auto original = romgen::buildRom(resources, layout).image;
        const auto originalTable = *romdig::findLayoutTable(original);
        const auto decompressed = romdig::decompressImage(original, originalTable).bytes;
        made.decompressed.assign(decompressed.begin(), decompressed.end());
        made.table = *romdig::findLayoutTable(made.decompressed);
        made.compress = romdig::chooseRowsLike(made.table, originalTable).compress;
        for (std::size_t i = 0; i < made.compress.size(); ++i) {
            if (!made.compress[i]) continue;
            const auto& row = made.table.rows[i];
            made.rowBytes += row.end - row.start;
            if (made.sliceRowBytes + (row.end - row.start) <= sliceBytes) {
                made.slice.push_back(std::span<const std::uint8_t>(made.decompressed).subspan(row.start, row.end - row.start));
                made.sliceRowBytes += row.end - row.start;
            }
        }
        // The measured side must make the original again, or its time means nothing.
        const auto check = romdig::compressImage(made.decompressed, made.table, made.compress, {.threads = 2});
        std::printf("%zu rows to compress, %.1f MB; the layout %s the original apart from its checksum words\n",
                    static_cast<std::size_t>(std::count(made.compress.begin(), made.compress.end(), true)),
                    made.rowBytes / 1048576.0,
                    check.bytes.size() == original.size() &&
                            std::equal(check.bytes.begin() + 0x18, check.bytes.end(), original.begin() + 0x18)
                        ? "matches"
                        : "DIFFERS FROM");
        return made;
    }();
    return s;
}

void compressOn(benchmark::State& state, unsigned threads) {
    const auto& s = setup();
    for (auto _ : state) {
        auto result = romdig::compressImage(s.decompressed, s.table, s.compress, {.threads = threads});
        benchmark::DoNotOptimize(result.bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.rowBytes));
}

void compressTwoThreads(benchmark::State& state) { compressOn(state, 2); }
// The layout's own cost: the same command on one thread.
void compressOneThread(benchmark::State& state) { compressOn(state, 1); }

// The same encoder over the same rows, one after the other on this thread.
void encodeOneThread(benchmark::State& state) {
    const auto& s = setup();
    for (auto _ : state) {
        for (std::size_t i = 0; i < s.compress.size(); ++i) {
            if (!s.compress[i]) continue;
            const auto& row = s.table.rows[i];
            auto block = romdig::encodeYaz0Block(std::span(s.decompressed).subspan(row.start, row.end - row.start));
            benchmark::DoNotOptimize(block.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.rowBytes));
}

void encodeSlice(benchmark::State& state, std::vector<std::uint8_t> (*encode)(std::span<const std::uint8_t>)) {
    const auto& s = setup();
    for (auto _ : state) {
        for (const auto rowBytes : s.slice) {
            auto stream = encode(rowBytes);
            benchmark::DoNotOptimize(stream.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.sliceRowBytes));
}

void encoderOnSlice(benchmark::State& state) { encodeSlice(state, romdig::encodeYaz0Stream); }
void plainRuleOnSlice(benchmark::State& state) { encodeSlice(state, yaz0ref::encodeByFullScan); }

BENCHMARK(compressTwoThreads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(compressOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(encodeOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(encoderOnSlice)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(plainRuleOnSlice)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    const auto& s = setup();  // the image is built before anything is timed
    std::printf("plain rule slice: %zu rows, %.1f MB\n", s.slice.size(), s.sliceRowBytes / 1048576.0);
    return bench::runWithRatios(argc, argv,
                                {{"compressTwoThreads", "encodeOneThread"},
                                 {"compressOneThread", "encodeOneThread"},
                                 {"encoderOnSlice", "plainRuleOnSlice"}});
}
