// The Yaz0 encoder's match search: for a position, the longest earlier match within
// the 4096-byte window, and of equally long ones the farthest back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace romdig::yaz0 {

inline constexpr std::size_t window = 4096;  // the 12-bit distance field reaches 4096 bytes back
inline constexpr std::size_t minMatch = 3;
inline constexpr std::size_t maxMatch = 273;  // 0x00 0x00 0xFF: 0xFF + 18

struct Match {
    std::size_t length = 0;    // 0: none
    std::size_t distance = 0;  // 1 to 4096
};

// Two sets of hash chains find every candidate, so the result is the same as trying
// every distance:
// - 3-byte chains over the window, kept oldest first. Walked from the oldest entry,
//   the first match of the longest length is the one wanted, and the walk may stop
//   as soon as a match reaches the longest length allowed.
// - 4-byte chains, newest first, over the last four bytes a longer match than the
//   best so far would need. Those bytes hold the one where the best match stopped
//   agreeing, so they are rare where the oldest-first walk is slow: at the end of a
//   run, or where a repeated pattern changes.
// A search walks both in turns and stops when either has seen every candidate.
// Searches must come at non-decreasing positions.
class MatchFinder {
public:
    explicit MatchFinder(std::span<const std::uint8_t> input);

    // The longest match at `position` if it is at least `minLength` (>= 3) long;
    // otherwise none.
    Match find(std::size_t position, std::size_t minLength);

private:
    // Positions are stored plus one, so that 0 means none.
    struct Chain {
        std::uint32_t oldest = 0;
        std::uint32_t newest = 0;
    };

    std::uint32_t hash3(std::size_t position) const;
    std::uint32_t hash4(std::size_t position) const;
    void slideWindowTo(std::size_t position);
    void index4Through(std::size_t position);
    std::size_t matchLength(std::size_t from, std::size_t position, std::size_t limit) const;

    std::span<const std::uint8_t> input_;
    int hashBits_;
    std::vector<Chain> chains3_;        // by 3-byte hash
    std::vector<std::uint32_t> next3_;  // by position mod window: the next newer one with its hash
    std::vector<std::uint16_t> hashes3_;  // by position mod window: its hash, to take it out again
    std::vector<std::uint32_t> newest4_;  // by 4-byte hash
    std::vector<std::uint32_t> older4_;   // by position mod its size: the next older one with its hash
    std::size_t windowEnd_ = 0;  // 3-byte chains hold the positions before this, up to a window back
    std::size_t indexed4_ = 0;   // 4-byte chains hold the positions before this
};

}  // namespace romdig::yaz0
