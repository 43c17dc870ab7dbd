// The encoder romdig had before it made the cartridges' choices: greedy with a
// one-byte lazy step, nearest match on ties, at most 48 candidates per position.
// Kept as the yardstick for the exact encoder's speed.
#include "greedy_encoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace yaz0bench {
namespace {

constexpr std::size_t window = 4096;     // the 12-bit distance field reaches 4096 bytes back
constexpr std::size_t minMatch = 3;
constexpr std::size_t maxMatch = 273;    // 0x00 0x00 0xFF
constexpr std::size_t shortMatchMax = 17;  // longest run the 2-byte form holds
constexpr int maxHashBits = 16;
constexpr int maxChain = 48;             // candidates tried per position: speed over the last few bytes
constexpr std::size_t lazyBelow = 32;    // only a short match is worth deferring by one byte

struct Match {
    std::size_t length = 0;
    std::size_t distance = 0;
};

// Finds the longest earlier match within the window through hash chains over
// 3-byte prefixes; of equally long ones, the nearest.
class MatchFinder {
public:
    // Small inputs get a small table: setting it up would cost more than the search.
    explicit MatchFinder(std::span<const std::uint8_t> input)
        : input_(input),
          hashBits_(std::clamp(static_cast<int>(std::bit_width(input.size())), 8, maxHashBits)),
          head_(std::size_t{1} << hashBits_, -1),
          previous_(std::min(window, input.size()), -1) {}

    Match find(std::size_t position) {
        insertBefore(position);
        Match best;
        const std::size_t available = input_.size() - position;
        if (available < minMatch) return best;
        const std::size_t limit = available < maxMatch ? available : maxMatch;
        std::int64_t candidate = head_[hashAt(position)];
        for (int chain = 0; chain < maxChain && candidate >= 0; ++chain) {
            const auto from = static_cast<std::size_t>(candidate);
            if (position - from > window) break;
            if (input_[from + best.length] == input_[position + best.length]) {
                const std::size_t length = matchLength(from, position, limit);
                if (length > best.length) {
                    best = {length, position - from};
                    if (length == limit) break;
                }
            }
            candidate = previous_[from % window];
        }
        if (best.length < minMatch) best = {};
        return best;
    }

private:
    std::uint32_t hashAt(std::size_t position) const {
        const std::uint32_t key = (std::uint32_t(input_[position]) << 16) | (std::uint32_t(input_[position + 1]) << 8) |
                                  input_[position + 2];
        return (key * 2654435761u) >> (32 - hashBits_);
    }

    // Chains every position before `end` that still has three bytes to hash.
    // Entries older than the window are overwritten in the ring and never followed.
    void insertBefore(std::size_t end) {
        for (; inserted_ < end && inserted_ + minMatch <= input_.size(); ++inserted_) {
            const std::uint32_t hash = hashAt(inserted_);
            previous_[inserted_ % window] = head_[hash];
            head_[hash] = static_cast<std::int64_t>(inserted_);
        }
        if (inserted_ < end) inserted_ = end;
    }

    std::size_t matchLength(std::size_t from, std::size_t position, std::size_t limit) const {
        const std::uint8_t* a = input_.data() + from;
        const std::uint8_t* b = input_.data() + position;
        std::size_t length = 0;
        if constexpr (std::endian::native == std::endian::little) {
            while (length + 8 <= limit) {
                std::uint64_t x, y;
                std::memcpy(&x, a + length, 8);
                std::memcpy(&y, b + length, 8);
                if (x != y) return length + static_cast<std::size_t>(std::countr_zero(x ^ y) / 8);
                length += 8;
            }
        }
        while (length < limit && a[length] == b[length]) ++length;
        return length;
    }

    std::span<const std::uint8_t> input_;
    int hashBits_;
    std::vector<std::int64_t> head_;
    std::vector<std::int64_t> previous_;
    std::size_t inserted_ = 0;
};

// Appends items, opening a code byte for every eight of them. No code byte is
// written before it has an item, so a stream never ends in a spare one.
class StreamWriter {
public:
    explicit StreamWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    void literal(std::uint8_t byte) {
        openItem(true);
        out_.push_back(byte);
    }

    void backReference(const Match& match) {
        openItem(false);
        const std::size_t distance = match.distance - 1;
        const auto high = static_cast<std::uint8_t>(distance >> 8);
        const auto low = static_cast<std::uint8_t>(distance & 0xFF);
        if (match.length <= shortMatchMax) {
            out_.push_back(static_cast<std::uint8_t>(((match.length - 2) << 4) | high));
            out_.push_back(low);
        } else {
            out_.push_back(high);
            out_.push_back(low);
            out_.push_back(static_cast<std::uint8_t>(match.length - 18));
        }
    }

private:
    void openItem(bool isLiteral) {
        if (itemsInGroup_ == 8) {
            codeIndex_ = out_.size();
            out_.push_back(0);
            itemsInGroup_ = 0;
        }
        if (isLiteral) out_[codeIndex_] |= static_cast<std::uint8_t>(0x80 >> itemsInGroup_);
        ++itemsInGroup_;
    }

    std::vector<std::uint8_t>& out_;
    std::size_t codeIndex_ = 0;
    int itemsInGroup_ = 8;
};

}  // namespace

std::vector<std::uint8_t> encodeGreedy(std::span<const std::uint8_t> input) {
    std::vector<std::uint8_t> out;
    out.reserve(input.size() / 2 + 64);
    StreamWriter writer(out);
    MatchFinder finder(input);

    std::size_t position = 0;
    Match current = finder.find(0);
    while (position < input.size()) {
        if (current.length == 0) {
            writer.literal(input[position]);
            current = finder.find(++position);
            continue;
        }
        // Lazy step: a longer match one byte on is worth a literal now.
        if (current.length < lazyBelow && position + 1 < input.size()) {
            const Match next = finder.find(position + 1);
            if (next.length > current.length) {
                writer.literal(input[position]);
                ++position;
                current = next;
                continue;
            }
        }
        writer.backReference(current);
        position += current.length;
        current = finder.find(position);
    }
    return out;
}

}  // namespace yaz0bench
