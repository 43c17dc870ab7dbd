// Benchmark corpora: many resources of several kinds, each compressed on its own by
// our encoder, as a ROM image holds them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace yaz0bench {

struct CompressedResource {
    std::vector<std::uint8_t> stream;  // the item stream alone
    std::int32_t size = 0;             // decoded size
};

struct Corpus {
    std::string name;
    std::vector<CompressedResource> resources;
    std::int64_t decodedBytes = 0;
    std::int64_t streamBytes = 0;
    double encodeSeconds = 0;
};

// About `totalBytes` of text-like data, tables, random bytes and long runs, in
// resources of 4 KB to 256 KB, the kinds taking turns.
std::vector<std::vector<std::uint8_t>> mixedResources(std::int64_t totalBytes);

// The same resources, compressed.
Corpus mixedCorpus(std::int64_t totalBytes);

// Data that compresses to back-references of distance 1 to 7: repeated short patterns.
Corpus shortDistanceCorpus(std::int64_t totalBytes);

}  // namespace yaz0bench
