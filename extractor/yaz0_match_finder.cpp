#include "yaz0_match_finder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace romdig::yaz0 {
namespace {

// The 4-byte chains hold positions up to 272 bytes ahead of the search (the far end of
// a 273-byte match) and are walked back at most a window behind it: under 8192 apart.
constexpr std::size_t ring4 = 8192;
static_assert(ring4 > window + maxMatch);
constexpr int minHashBits = 8;
constexpr int maxHashBits = 14;  // a window holds 4096 positions; more buckets only cost clearing
static_assert(maxHashBits <= 16);  // a 3-byte hash is kept in 16 bits

}  // namespace

MatchFinder::MatchFinder(std::span<const std::uint8_t> input)
    : input_(input),
      hashBits_(std::clamp(static_cast<int>(std::bit_width(input.size())), minHashBits, maxHashBits)),
      chains3_(std::size_t{1} << hashBits_),
      next3_(window),
      hashes3_(window),
      newest4_(std::size_t{1} << hashBits_),
      older4_(ring4) {}

std::uint32_t MatchFinder::hash3(std::size_t position) const {
    const std::uint8_t* p = input_.data() + position;
    const std::uint32_t key = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    return (key * 2654435761u) >> (32 - hashBits_);
}

std::uint32_t MatchFinder::hash4(std::size_t position) const {
    std::uint32_t key;  // byte order does not matter to a hash
    std::memcpy(&key, input_.data() + position, sizeof key);
    return (key * 2654435761u) >> (32 - hashBits_);
}

// Appends the positions before `position` to their 3-byte chains, and takes out those
// more than a window behind it, which are always the oldest of their chains.
void MatchFinder::slideWindowTo(std::size_t position) {
    const std::size_t size = input_.size();
    Chain* chains = chains3_.data();
    std::uint32_t* next = next3_.data();
    std::uint16_t* hashes = hashes3_.data();
    for (std::size_t added = windowEnd_; added < position; ++added) {
        const std::size_t slot = added % window;
        if (added >= window && added - window + minMatch <= size) {
            chains[hashes[slot]].oldest = next[slot];  // read before the slot is reused
        }
        if (added + minMatch > size) continue;
        const std::uint32_t hash = hash3(added);
        hashes[slot] = static_cast<std::uint16_t>(hash);
        Chain& chain = chains[hash];
        next[slot] = 0;
        if (chain.oldest == 0) {
            chain.oldest = static_cast<std::uint32_t>(added + 1);
        } else {
            next[(chain.newest - 1) % window] = static_cast<std::uint32_t>(added + 1);
        }
        chain.newest = static_cast<std::uint32_t>(added + 1);
    }
    windowEnd_ = std::max(windowEnd_, position);
}

void MatchFinder::index4Through(std::size_t position) {
    const std::size_t end = std::min(position + 1, input_.size() >= 4 ? input_.size() - 3 : 0);
    std::uint32_t* newest = newest4_.data();
    std::uint32_t* older = older4_.data();
    for (std::size_t added = indexed4_; added < end; ++added) {
        const std::uint32_t hash = hash4(added);
        older[added % ring4] = newest[hash];
        newest[hash] = static_cast<std::uint32_t>(added + 1);
    }
    indexed4_ = std::max(indexed4_, end);
}

std::size_t MatchFinder::matchLength(std::size_t from, std::size_t position, std::size_t limit) const {
    const std::uint8_t* a = input_.data() + from;
    const std::uint8_t* b = input_.data() + position;
    std::size_t length = 0;
    while (length + 8 <= limit) {
        std::uint64_t x, y;
        std::memcpy(&x, a + length, 8);
        std::memcpy(&y, b + length, 8);
        if (x != y) {
            const std::uint64_t differ = x ^ y;
            const int bit = std::endian::native == std::endian::little ? std::countr_zero(differ)
                                                                       : std::countl_zero(differ);
            return length + static_cast<std::size_t>(bit / 8);
        }
        length += 8;
    }
    while (length < limit && a[length] == b[length]) ++length;
    return length;
}

Match MatchFinder::find(std::size_t position, std::size_t minLength) {
    const std::size_t size = input_.size();
    if (position >= size) return {};
    const std::size_t limit = std::min(maxMatch, size - position);
    if (limit < minLength) return {};
    slideWindowTo(position);
    const std::uint8_t* data = input_.data();
    const std::uint8_t* here = data + position;
    const std::size_t low = position > window ? position - window : 0;

    // Oldest first: everything before `seenEnd` has been looked at.
    std::uint32_t next = chains3_[hash3(position)].oldest;
    std::size_t seenEnd = 0;
    std::size_t bestLength = minLength - 1;
    std::size_t bestFrom = 0;
    auto stepOldest = [&] {
        const std::size_t from = next - 1;
        next = next3_[from % window];
        seenEnd = from + 1;
        if (data[from + bestLength] != here[bestLength]) return;  // cannot be longer
        const std::size_t length = matchLength(from, position, limit);
        if (length > bestLength) {
            bestLength = length;
            bestFrom = from;
        }
    };
    // The first real match sets the length the newest-first walk looks for.
    if (minLength <= minMatch) {
        while (next != 0 && bestLength < minMatch) stepOldest();
        if (bestLength < minMatch) return {};
    }

    // Newest first, over candidates that agree with at least `need` bytes here: their
    // bytes `need` - 4 to `need` agree with the four there.
    const std::size_t need = bestLength + 1;
    const std::size_t offset = need - 4;
    std::uint32_t older = 0;
    if (need <= limit && next != 0) {
        index4Through(position + offset);
        older = older4_[(position + offset) % ring4];
    }
    std::size_t tailLength = 0;
    std::size_t tailFrom = 0;
    while (next != 0 && bestLength < limit) {
        stepOldest();
        if (older <= low + offset) break;  // the newest-first walk has seen everything
        const std::size_t from = older - 1 - offset;
        if (from < seenEnd) break;  // the two walks have met
        older = older4_[(older - 1) % ring4];
        const std::size_t length = matchLength(from, position, limit);
        if (length >= need && length >= tailLength) {  // on a tie the older one wins
            tailLength = length;
            tailFrom = from;
        }
    }
    if (tailLength > bestLength || (tailLength == bestLength && tailLength > 0 && tailFrom < bestFrom)) {
        bestLength = tailLength;
        bestFrom = tailFrom;
    }
    if (bestLength < minLength) return {};
    return {bestLength, position - bestFrom};
}

}  // namespace romdig::yaz0
