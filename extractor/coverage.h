// Which row owns which output bytes when rows overlap: the last row to cover a byte
// wins, so each byte need be written once, by its owner.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace romdig {

struct Span {
    std::uint64_t from = 0, to = 0;  // [from, to)
    bool operator==(const Span&) const = default;
};

// Spans claimed so far, merged. Claiming from the last writer back to the first
// gives each writer the parts that no later one covers.
class ClaimedSpans {
public:
    // Claims [from, to) and appends the parts of it that were free to `free`, in order.
    void claim(std::uint64_t from, std::uint64_t to, std::vector<Span>& free);
    // The parts of [0, end) that nothing claimed, in order.
    std::vector<Span> gaps(std::uint64_t end) const;

private:
    std::map<std::uint64_t, std::uint64_t> spans_;  // from -> to; disjoint and not touching
};

}  // namespace romdig
