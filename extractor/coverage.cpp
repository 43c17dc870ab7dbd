/*
 * Keeps claimed byte ranges as disjoint, non-touching spans in a map: claim merges a new range
 * with every span it meets and reports the uncovered parts, and gaps lists what no claim covered
 * below an end.
 */
#include "coverage.h"

#include <algorithm>
#include <iterator>

namespace romdig {

void ClaimedSpans::claim(std::uint64_t from, std::uint64_t to, std::vector<Span>& free) {
    if (from >= to) return;
    auto it = spans_.upper_bound(from);
    // A span ending exactly at `from` is merged too: with [0,10) held, claim(10,20) steps back to
    // it, frees [10,20) and leaves [0,20).
    if (it != spans_.begin() && std::prev(it)->second >= from) --it;
    std::uint64_t cursor = from, mergedFrom = from, mergedTo = to;
    // Every span met is swallowed by the merged one, so each is visited once overall.
    while (it != spans_.end() && it->first <= to) {
        if (it->first > cursor) free.push_back({cursor, it->first});
        cursor = std::max(cursor, it->second);
        mergedFrom = std::min(mergedFrom, it->first);
        mergedTo = std::max(mergedTo, it->second);
        it = spans_.erase(it);
    }
    if (cursor < to) free.push_back({cursor, to});
    spans_.emplace(mergedFrom, mergedTo);
}

std::vector<Span> ClaimedSpans::gaps(std::uint64_t end) const {
    std::vector<Span> result;
    std::uint64_t cursor = 0;
    for (const auto& [from, to] : spans_) {
        if (from >= end) break;
        if (from > cursor) result.push_back({cursor, from});
        cursor = std::max(cursor, to);
    }
    if (cursor < end) result.push_back({cursor, end});
    return result;
}

}  // namespace romdig
