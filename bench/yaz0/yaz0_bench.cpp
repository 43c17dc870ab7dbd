// Decodes whole corpora in memory, single-threaded, with the fast decoder and with
// the byte-at-a-time baseline, and prints MB/s of output (1 MB = 10^6 bytes) for
// both and their ratio.
#include "corpus.h"
#include "reference_decoder.h"
#include "yaz0.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace yaz0bench {
namespace {

// Sizes in bytes handed to the corpus builders: 64 << 20 = 67,108,864 and 16 << 20 = 16,777,216.
constexpr std::int64_t mixedBytes = 64 << 20;
constexpr std::int64_t shortDistanceBytes = 16 << 20;

// One buffer, reused for every resource, big enough for the largest one plus the 272 bytes a
// decoder may write past its end.
std::vector<std::uint8_t> outputArea(const Corpus& corpus) {
    std::int32_t largest = 0;
    for (const auto& r : corpus.resources) largest = std::max(largest, r.size);
    return std::vector<std::uint8_t>(static_cast<std::size_t>(largest) + 272);
}

void decodeFast(benchmark::State& state, const Corpus* corpus) {
    auto out = outputArea(*corpus);
    for (auto _ : state) {
        for (const auto& r : corpus->resources) {
            // The capacity given is r.size + 272, the same slack outputArea provides, while r.size
            // is the amount to produce.
            const auto result = romdig::decodeYaz0(r.stream.data(), static_cast<std::int32_t>(r.stream.size()),
                                                   out.data(), r.size + 272, r.size);
            // DoNotOptimize and ClobberMemory keep the compiler from dropping decodes whose
            // results and written bytes are never read.
            benchmark::DoNotOptimize(result);
        }
        benchmark::ClobberMemory();
    }
    // Counted as decoded bytes per pass over the corpus, so the reported rate is of output, not of
    // compressed input.
    state.SetBytesProcessed(state.iterations() * corpus->decodedBytes);
}

void decodeByteLoop(benchmark::State& state, const Corpus* corpus) {
    auto out = outputArea(*corpus);
    for (auto _ : state) {
        for (const auto& r : corpus->resources) {
            const auto result = referenceDecode(r.stream.data(), out.data(), r.size);
            benchmark::DoNotOptimize(result);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * corpus->decodedBytes);
}

// Both decoders must agree on every resource before their speeds mean anything.
void checkAgreement(const Corpus& corpus) {
    // Separate buffers, so the memcmp compares the two decoders' outputs and not one decoder's
    // output with itself.
    auto fast = outputArea(corpus), plain = outputArea(corpus);
    for (const auto& r : corpus.resources) {
        const auto a = romdig::decodeYaz0(r.stream.data(), static_cast<std::int32_t>(r.stream.size()), fast.data(),
                                          r.size + 272, r.size);
        const auto b = referenceDecode(r.stream.data(), plain.data(), r.size);
        // Both must consume the same number of stream bytes and write exactly r.size; the first
        // resource that fails ends the process with status 1, before any timing.
        if (a.bytesRead != b.bytesRead || a.bytesWritten != r.size || b.bytesWritten != r.size ||
            std::memcmp(fast.data(), plain.data(), static_cast<std::size_t>(r.size)) != 0) {
            std::fprintf(stderr, "%s: the decoders disagree\n", corpus.name.c_str());
            std::exit(1);
        }
    }
}

// The usual table, then MB/s of output per corpus for both decoders and the ratio.
class SpeedupReporter : public benchmark::ConsoleReporter {
public:
    // Keeps pointers only; the corpora must outlive the reporter.
    explicit SpeedupReporter(std::vector<const Corpus*> corpora) : corpora_(std::move(corpora)) {}

    // Repeated runs show as their aggregates. The figures below use each one's best
    // run in CPU time, the measure least disturbed by other work on the machine.
    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const auto& run : runs) {
            // Each iteration run is one repetition; its CPU seconds per pass over the corpus are
            // kept, and bestSeconds_ keeps the minimum under the benchmark's name across calls.
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                const double seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
                auto [entry, added] = bestSeconds_.emplace(run.benchmark_name(), seconds);
                if (!added) entry->second = std::min(entry->second, seconds);
            }
            // With repetitions the single runs are hidden and only aggregates are shown; without
            // them the lone run is shown as it is.
            if (run.run_type == Run::RT_Aggregate || run.repetitions <= 1) shown.push_back(run);
        }
        // Skips the base call when every run passed in was a hidden repetition.
        if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const Corpus* c : corpora_) {
            std::printf("%s corpus: %.1f MB in %zu resources, %.1f MB compressed, encoded at %.1f MB/s\n",
                        c->name.c_str(), c->decodedBytes / 1e6, c->resources.size(), c->streamBytes / 1e6,
                        c->decodedBytes / 1e6 / c->encodeSeconds);
            const auto fast = bestSeconds_.find("decode/" + c->name + "/fast");
            const auto plain = bestSeconds_.find("decode/" + c->name + "/byte_loop");
            // A corpus whose two benchmarks did not both run, as a filter flag can cause, gets
            // only its first line.
            if (fast == bestSeconds_.end() || plain == bestSeconds_.end()) continue;
            // For example, 67.1 MB decoded in a best pass of 0.05 s gives about 1342 MB/s; a ratio
            // above 1 means the fast decoder is quicker.
            const double fastRate = c->decodedBytes / 1e6 / fast->second;
            const double plainRate = c->decodedBytes / 1e6 / plain->second;
            std::printf("%s decode, best runs: fast %.0f MB/s, byte loop %.0f MB/s, ratio %.2fx\n", c->name.c_str(),
                        fastRate, plainRate, fastRate / plainRate);
        }
        // Printed with printf after the base reporter's output, so stdout is flushed to keep both
        // together.
        std::fflush(stdout);
    }

private:
    std::vector<const Corpus*> corpora_;
    std::map<std::string, double> bestSeconds_;
};

}  // namespace
}  // namespace yaz0bench

int main(int argc, char** argv) {
    using namespace yaz0bench;
    // Defaults that command-line flags may override: repeated, interleaved runs, so
    // both decoders see the same machine load.
    std::vector<char*> args{argv[0]};
    // Placed ahead of the user's arguments, so the same flag given on the command line is parsed
    // after the default and takes its place.
    std::string defaults[] = {"--benchmark_repetitions=7", "--benchmark_enable_random_interleaving=true",
                              "--benchmark_min_time=0.3"};
    // The char pointers point into these strings, which live until main returns.
    for (auto& d : defaults) args.push_back(d.data());
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    // Initialize removes the flags it knows from args and lowers count accordingly.
    benchmark::Initialize(&count, args.data());
    // Built once before registration; the registered benchmarks and the reporter keep pointers to
    // them for the whole run.
    static const Corpus mixed = mixedCorpus(mixedBytes);
    static const Corpus shortDistance = shortDistanceCorpus(shortDistanceBytes);
    for (const Corpus* c : {&mixed, &shortDistance}) {
        // Agreement is checked before the benchmarks are registered, so a disagreement stops the
        // program before anything is timed.
        checkAgreement(*c);
        // These names must match the ones Finalize looks up in bestSeconds_.
        benchmark::RegisterBenchmark(("decode/" + c->name + "/byte_loop").c_str(), decodeByteLoop, c)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("decode/" + c->name + "/fast").c_str(), decodeFast, c)
            ->Unit(benchmark::kMillisecond);
    }
    SpeedupReporter reporter({&mixed, &shortDistance});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
