// Seeded resource contents: a mix of the kinds of data a game image holds, so that the
// encoder sees text, tables, noise and runs in one resource.
//
// Every piece is a whole number of 16-byte rows long and none of them can form a row
// that looks like a file table entry (a row whose first and third words are equal and
// non-zero and whose fourth word is 0): text has no zero bytes, table records end in a
// non-zero word, runs of a non-zero byte have a non-zero fourth word and patterns use
// non-zero bytes only. Resources are placed on 16-byte boundaries, so this holds in the
// image too, and a file table search that walks across resource data finds nothing.
#include <algorithm>
#include <array>
#include <string_view>

#include "sample_rom.h"
#include "seeded_random.h"

namespace romgen {
namespace {

constexpr std::array<std::string_view, 48> words = {
    "the",     "link",   "door",    "key",    "room",   "scene",  "actor",   "object", "sword",
    "shield",  "forest", "temple",  "water",  "fire",   "shadow", "spirit",  "light",  "time",
    "ocarina", "song",   "castle",  "field",  "village", "market", "fairy",  "great",  "deku",
    "tree",    "stone",  "boss",    "west",    "chest",  "map",    "compass", "heart",  "rupee",
    "bomb",    "arrow",  "hook",    "boots",  "tunic",  "gloves", "mask",    "open",   "close",
    "north",   "south",  "east"};
constexpr std::array<std::string_view, 4> separators = {" ", " ", ", ", ".\n"};

using Bytes = std::vector<std::uint8_t>;

void appendText(Bytes& out, std::size_t length, SeededRandom& random) {
    const std::size_t end = out.size() + length;
    while (out.size() < end) {
        std::string_view word = words[random.below(words.size())];
        std::string_view sep = separators[random.below(separators.size())];
        for (std::string_view part : {word, sep})
            for (char c : part)
                if (out.size() < end) out.push_back(static_cast<std::uint8_t>(c));
    }
}

void appendWord(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// 16-byte records: id, value, two small fields, and a non-zero tag word.
void appendTable(Bytes& out, std::size_t length, SeededRandom& random) {
    std::uint32_t id = static_cast<std::uint32_t>(random.below(0x10000));
    std::uint32_t value = static_cast<std::uint32_t>(random.next());
    const std::uint32_t step = static_cast<std::uint32_t>(random.between(1, 0x400));
    const std::uint32_t tag = 0x3F000000u | static_cast<std::uint32_t>(random.below(0x1000000));
    for (std::size_t i = 0; i < length / 16; ++i) {
        appendWord(out, id++);
        appendWord(out, value);
        value += step;
        appendWord(out, static_cast<std::uint32_t>(random.below(4) << 16 | random.below(8)));
        appendWord(out, tag);
    }
}

void appendNoise(Bytes& out, std::size_t length, SeededRandom& random) {
    for (std::size_t i = 0; i < length; i += 8) {
        const std::uint64_t bits = random.next();
        for (std::size_t k = 0; k < 8 && i + k < length; ++k) out.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
    }
}

void appendRun(Bytes& out, std::size_t length, SeededRandom& random) {
    const auto value = random.chance(50) ? std::uint8_t{0} : static_cast<std::uint8_t>(random.between(1, 255));
    out.insert(out.end(), length, value);
}

// A short non-zero pattern repeated, with the odd byte changed now and then.
void appendPattern(Bytes& out, std::size_t length, SeededRandom& random) {
    std::array<std::uint8_t, 12> pattern{};
    const std::size_t period = random.between(2, pattern.size());
    for (std::size_t k = 0; k < period; ++k) pattern[k] = static_cast<std::uint8_t>(random.between(1, 255));
    std::size_t nextChange = random.between(64, 256);
    for (std::size_t i = 0; i < length; ++i) {
        if (i == nextChange) {
            pattern[random.below(period)] = static_cast<std::uint8_t>(random.between(1, 255));
            nextChange += random.between(64, 256);
        }
        out.push_back(pattern[i % period]);
    }
}

}  // namespace

std::vector<std::uint8_t> sampleContents(std::uint64_t seed, std::size_t size) {
    SeededRandom random(mixSeed(seed, 0x5A4D));
    Bytes out;
    out.reserve(size + 4096);
    while (out.size() < size) {
        const std::size_t length = 16 * random.between(4, 256);
        const std::uint64_t kind = random.below(100);
        if (kind < 35)
            appendText(out, length, random);
        else if (kind < 60)
            appendTable(out, length, random);
        else if (kind < 75)
            appendNoise(out, length, random);
        else if (kind < 90)
            appendRun(out, length, random);
        else
            appendPattern(out, length, random);
    }
    out.resize(size);
    return out;
}

}  // namespace romgen
