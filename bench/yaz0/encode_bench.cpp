// Encodes whole corpora in memory, single-threaded, with romdig's exact encoder and
// with the greedy encoder it replaced, and prints MB/s of input (1 MB = 10^6 bytes)
// for both and their ratio: the exact encoder's speed over the greedy one's. Also the
// time per MB of the plain rule, which tries every distance, on a slice of the mixed
// corpus.
#include "corpus.h"
#include "greedy_encoder.h"
#include "sample_rom.h"
#include "yaz0_encoder.h"
#include "yaz0_plain_encoder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace yaz0bench {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t mixedBytes = 32 << 20;
constexpr std::int64_t plainRuleBytes = 1 << 20;

struct Inputs {
    std::string name;
    std::vector<Bytes> pieces;
    std::int64_t bytes = 0;
};

Inputs inputs(std::string name, std::vector<Bytes> pieces) {
    Inputs in{std::move(name), std::move(pieces), 0};
    for (const Bytes& p : in.pieces) in.bytes += static_cast<std::int64_t>(p.size());
    return in;
}

// What the builder's default image holds as Yaz0 blocks: its compressed resources,
// each cut into as many blocks as it is stored in.
Inputs sampleImageBlocks() {
    std::vector<Bytes> blocks;
    for (const romgen::Resource& r : romgen::defaultResources(1)) {
        if (!r.compressed) continue;
        const auto parts = static_cast<std::size_t>(std::max(r.blocks, 1));
        for (std::size_t k = 0; k < parts; ++k) {
            const std::size_t from = r.data.size() * k / parts, to = r.data.size() * (k + 1) / parts;
            blocks.emplace_back(r.data.begin() + std::ptrdiff_t(from), r.data.begin() + std::ptrdiff_t(to));
        }
    }
    return inputs("sample_image_blocks", std::move(blocks));
}

// The first resources of `from`, about `bytes` of them.
Inputs head(const Inputs& from, std::int64_t bytes, std::string name) {
    std::vector<Bytes> pieces;
    std::int64_t taken = 0;
    for (const Bytes& p : from.pieces) {
        if (taken >= bytes) break;
        pieces.push_back(p);
        taken += static_cast<std::int64_t>(p.size());
    }
    return inputs(std::move(name), std::move(pieces));
}

using Encoder = Bytes (*)(std::span<const std::uint8_t>);

std::int64_t encodedBytes(const Inputs& in, Encoder encode) {
    std::int64_t total = 0;
    for (const Bytes& p : in.pieces) total += static_cast<std::int64_t>(encode(p).size());
    return total;
}

void encodeAll(benchmark::State& state, const Inputs* in, Encoder encode) {
    for (auto _ : state) {
        for (const Bytes& p : in->pieces) {
            auto stream = encode(p);
            benchmark::DoNotOptimize(stream.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * in->bytes);
}

// The exact encoder must give the plain rule's bytes before its speed means anything.
void checkAgreement(const Inputs& in) {
    for (const Bytes& p : in.pieces) {
        if (romdig::encodeYaz0Stream(p) != yaz0ref::encodeByFullScan(p)) {
            std::fprintf(stderr, "%s: the exact encoder and the plain rule disagree\n", in.name.c_str());
            std::exit(1);
        }
    }
}

// The usual table, then per corpus MB/s of both encoders, their ratio and the sizes
// they compress to; for the plain rule, seconds per MB.
class EncodeReporter : public benchmark::ConsoleReporter {
public:
    EncodeReporter(std::vector<const Inputs*> corpora, const Inputs* plainSlice)
        : corpora_(std::move(corpora)), plainSlice_(plainSlice) {}

    // Repeated runs show as their aggregates. The figures below use each one's best
    // run in CPU time, the measure least disturbed by other work on the machine.
    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                const double seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
                auto [entry, added] = best_.emplace(run.benchmark_name(), seconds);
                if (!added) entry->second = std::min(entry->second, seconds);
            }
            if (run.run_type == Run::RT_Aggregate || run.repetitions <= 1) shown.push_back(run);
        }
        if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const Inputs* c : corpora_) {
            const double mb = static_cast<double>(c->bytes) / 1e6;
            const auto greedy = seconds("encode/" + c->name + "/greedy");
            const auto exact = seconds("encode/" + c->name + "/exact");
            if (greedy <= 0 || exact <= 0) continue;
            std::printf("%s: %.1f MB in %zu pieces; greedy %.1f MB/s to %.2f MB, exact %.1f MB/s to %.2f MB; "
                        "exact/greedy speed %.2fx\n",
                        c->name.c_str(), mb, c->pieces.size(), mb / greedy,
                        static_cast<double>(encodedBytes(*c, encodeGreedy)) / 1e6, mb / exact,
                        static_cast<double>(encodedBytes(*c, romdig::encodeYaz0Stream)) / 1e6, greedy / exact);
        }
        const auto plain = seconds("encode/" + plainSlice_->name + "/plain_rule");
        const auto exact = seconds("encode/" + plainSlice_->name + "/exact");
        if (plain > 0 && exact > 0) {
            const double mb = static_cast<double>(plainSlice_->bytes) / 1e6;
            std::printf("%s: plain rule %.2f s per MB, exact encoder %.3f s per MB: the plain rule takes %.0fx "
                        "as long\n",
                        plainSlice_->name.c_str(), plain / mb, exact / mb, plain / exact);
        }
        std::fflush(stdout);
    }

private:
    double seconds(const std::string& name) const {
        const auto found = best_.find(name);
        return found == best_.end() ? 0 : found->second;
    }

    std::vector<const Inputs*> corpora_;
    const Inputs* plainSlice_;
    std::map<std::string, double> best_;
};

void add(const Inputs& in, const char* encoder, Encoder encode) {
    benchmark::RegisterBenchmark(("encode/" + in.name + "/" + encoder).c_str(), encodeAll, &in, encode)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace
}  // namespace yaz0bench

int main(int argc, char** argv) {
    using namespace yaz0bench;
    // Defaults that command-line flags may override: repeated, interleaved runs, so
    // both encoders see the same machine load.
    std::vector<char*> args{argv[0]};
    std::string defaults[] = {"--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true",
                              "--benchmark_min_time=0.1"};
    for (auto& d : defaults) args.push_back(d.data());
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());

    static const Inputs mixed = inputs("mixed", mixedResources(mixedBytes));
    static const Inputs sample = sampleImageBlocks();
    static const Inputs slice = head(mixed, plainRuleBytes, "mixed_slice");
    checkAgreement(slice);
    for (const Inputs* c : {&mixed, &sample}) {
        add(*c, "greedy", encodeGreedy);
        add(*c, "exact", romdig::encodeYaz0Stream);
    }
    add(slice, "exact", romdig::encodeYaz0Stream);
    add(slice, "plain_rule", yaz0ref::encodeByFullScan);

    EncodeReporter reporter({&mixed, &sample}, &slice);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
