// Claiming spans from the last writer back: each claim gets what no later one took.
#include "coverage.h"

#include <gtest/gtest.h>

namespace romdig {
namespace {

TEST(ClaimedSpans, EachClaimGetsOnlyWhatIsStillFree) {
    ClaimedSpans claimed;
    struct Step {
        std::uint64_t from, to;
        std::vector<Span> free;
    } steps[] = {
        {0x100, 0x200, {{0x100, 0x200}}},
        {0x300, 0x400, {{0x300, 0x400}}},
        {0x180, 0x380, {{0x200, 0x300}}},                  // between two claims
        {0x000, 0x500, {{0x000, 0x100}, {0x400, 0x500}}},  // around everything claimed
        {0x120, 0x130, {}},                                // inside
        {0x500, 0x500, {}},                                // empty
        {0x500, 0x510, {{0x500, 0x510}}},                  // touching the end
        {0x600, 0x610, {{0x600, 0x610}}},
    };
    for (const auto& step : steps) {
        std::vector<Span> free;
        claimed.claim(step.from, step.to, free);
        EXPECT_EQ(free, step.free) << std::hex << step.from << "-" << step.to;
    }
    EXPECT_EQ(claimed.gaps(0x700), (std::vector<Span>{{0x510, 0x600}, {0x610, 0x700}}));
    EXPECT_EQ(claimed.gaps(0x580), (std::vector<Span>{{0x510, 0x580}}));
}

}  // namespace
}  // namespace romdig
