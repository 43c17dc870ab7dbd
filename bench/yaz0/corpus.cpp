/*
 * Builds synthetic benchmark data from fixed-seed 64-bit Mersenne Twister streams and compresses
 * each resource on its own with romdig's Yaz0 encoder. mixedResources sizes every resource with
 * resourceSize and rotates through four generators (made-up text, big-endian records, random
 * bytes, long runs) until the running total reaches the target. shortDistanceCorpus draws only
 * short repeated patterns. add encodes one resource, times just the encode call, and adds decoded
 * size, stream size and seconds to the Corpus. Because the seeds are fixed, repeated runs of one
 * build get identical bytes.
 */
#include "corpus.h"

#include "yaz0_encoder.h"

#include <chrono>
#include <cmath>
#include <random>

namespace yaz0bench {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Rng = std::mt19937_64;

// Both bounds are inclusive. For example, pick(rng, 1, 7) can return 7.
std::uint32_t pick(Rng& rng, std::uint32_t lo, std::uint32_t hi) {
    return std::uniform_int_distribution<std::uint32_t>(lo, hi)(rng);
}

// Words of a made-up language, common ones far more often than rare ones.
Bytes textLike(Rng& rng, std::size_t size) {
    // Built once from its own seed, 99, so the word list does not depend on the caller's rng. It
    // holds 400 words of 1 to 9 letters, and repeats are possible.
    static const std::vector<std::string> vocabulary = [] {
        Rng words(99);
        std::vector<std::string> v;
        for (int i = 0; i < 400; ++i) {
            std::string w;
            for (std::uint32_t n = pick(words, 1, 9), j = 0; j < n; ++j) w += char('a' + pick(words, 0, 25));
            v.push_back(w);
        }
        return v;
    }();
    // The rank is the truncated draw, with mean about 33. Rank 0 comes up in about 3% of picks (1
    // − e^−0.03). Ranks past 399 are clamped to the last word.
    std::exponential_distribution<double> rank(0.03);
    Bytes out;
    out.reserve(size + 16);
    while (out.size() < size) {
        const auto& w = vocabulary[std::min<std::size_t>(static_cast<std::size_t>(rank(rng)), vocabulary.size() - 1)];
        out.insert(out.end(), w.begin(), w.end());
        const std::uint32_t p = pick(rng, 0, 15);
        // The separator is '.', ',' or '\n' one time in sixteen each, and a space otherwise.
        out.push_back(p == 0 ? '.' : p == 1 ? ',' : p == 2 ? '\n' : ' ');
    }
    // The last word can overshoot, so the output is trimmed to exactly size.
    out.resize(size);
    return out;
}

// Records of big-endian fields: a counter, coordinates that drift, flags, an id.
Bytes tables(Rng& rng, std::size_t size) {
    Bytes out;
    out.reserve(size + 32);
    // Fixed for the whole resource. Bit 16 is added in roughly one row in eight.
    const std::uint32_t flags = pick(rng, 0, 0xFFFF);
    std::int32_t x = 0, y = 0, z = 0;
    for (std::uint32_t row = 0; out.size() < size; ++row) {
        // Random walks: x and z move by up to ±20 per row, y by up to ±3.
        x += static_cast<std::int32_t>(pick(rng, 0, 40)) - 20;
        y += static_cast<std::int32_t>(pick(rng, 0, 6)) - 3;
        z += static_cast<std::int32_t>(pick(rng, 0, 40)) - 20;
        // Seven 4-byte fields make 28 bytes per row, written most significant byte first.
        const std::uint32_t fields[] = {row, std::uint32_t(x), std::uint32_t(y), std::uint32_t(z),
                                        flags | (pick(rng, 0, 7) == 0 ? 0x10000u : 0u), 0x3F800000, pick(rng, 0, 3)};
        for (std::uint32_t f : fields)
            for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(f >> shift));
    }
    out.resize(size);
    return out;
}

// Each byte is the low 8 bits of one 64-bit draw, which leaves nothing for the encoder to match.
Bytes randomBytes(Rng& rng, std::size_t size) {
    Bytes out(size);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
}

// Long runs of one value, as padding and cleared areas are.
Bytes longRuns(Rng& rng, std::size_t size) {
    Bytes out;
    out.reserve(size);
    while (out.size() < size) {
        // A quarter of runs use a random value and the rest use zero. Each run is 64 to 4096
        // bytes, followed by 0 to 12 random bytes.
        const std::uint8_t value = pick(rng, 0, 3) == 0 ? static_cast<std::uint8_t>(rng()) : 0;
        out.insert(out.end(), pick(rng, 64, 4096), value);
        for (std::uint32_t n = pick(rng, 0, 12); n > 0; --n) out.push_back(static_cast<std::uint8_t>(rng()));
    }
    out.resize(size);
    return out;
}

// Periods of 1 to 7 bytes repeated for 3 to 300 bytes, a literal or two between.
Bytes shortPeriods(Rng& rng, std::size_t size) {
    Bytes out;
    out.reserve(size + 320);
    while (out.size() < size) {
        // p is at most 7, so i % p always stays inside this buffer.
        std::uint8_t period[7];
        const std::uint32_t p = pick(rng, 1, 7);
        for (std::uint32_t i = 0; i < p; ++i) period[i] = static_cast<std::uint8_t>(rng());
        // For example, p = 3 and n = 7 write ABCABCA.
        for (std::uint32_t n = pick(rng, 3, 300), i = 0; i < n; ++i) out.push_back(period[i % p]);
        for (std::uint32_t n = pick(rng, 1, 2); n > 0; --n) out.push_back(static_cast<std::uint8_t>(rng()));
    }
    out.resize(size);
    return out;
}

void add(Corpus& corpus, const Bytes& data) {
    const auto start = std::chrono::steady_clock::now();
    // The decoded size fits in int32 because resources are at most 256 KB.
    CompressedResource r{romdig::encodeYaz0Stream(data), static_cast<std::int32_t>(data.size())};
    corpus.encodeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    corpus.decodedBytes += r.size;
    corpus.streamBytes += static_cast<std::int64_t>(r.stream.size());
    corpus.resources.push_back(std::move(r));
}

std::size_t resourceSize(Rng& rng) {  // 4 KB to 256 KB, small ones more common
    // 4096 × 64^u with u uniform in [0, 1) gives sizes from 4 KB up to just under 256 KB, spread
    // evenly on a log scale, so the median is 32 KB.
    return static_cast<std::size_t>(4096.0 * std::pow(64.0, std::uniform_real_distribution<double>(0, 1)(rng)));
}

}  // namespace

std::vector<Bytes> mixedResources(std::int64_t totalBytes) {
    Rng rng(2024);
    std::vector<Bytes> resources;
    std::int64_t bytes = 0;
    // The kind cycles 0, 1, 2, 3. The total is checked only after each resource, so it can
    // overshoot totalBytes by at most one resource.
    for (int kind = 0; bytes < totalBytes; kind = (kind + 1) % 4) {
        const std::size_t size = resourceSize(rng);
        resources.push_back(kind == 0 ? textLike(rng, size) : kind == 1 ? tables(rng, size)
                            : kind == 2 ? randomBytes(rng, size) : longRuns(rng, size));
        bytes += static_cast<std::int64_t>(size);
    }
    return resources;
}

Corpus mixedCorpus(std::int64_t totalBytes) {
    // The fields are name, resources, decodedBytes, streamBytes and encodeSeconds, in that order.
    Corpus corpus{"mixed", {}, 0, 0, 0};
    for (const Bytes& data : mixedResources(totalBytes)) add(corpus, data);
    return corpus;
}

Corpus shortDistanceCorpus(std::int64_t totalBytes) {
    Rng rng(77);
    Corpus corpus{"short-distance", {}, 0, 0, 0};
    while (corpus.decodedBytes < totalBytes) add(corpus, shortPeriods(rng, resourceSize(rng)));
    return corpus;
}

}  // namespace yaz0bench
