// The encoder's choice rule written out as plainly as possible: every distance of
// the window tried at every position. Far too slow for real use; tests, fuzzing and
// benchmarks hold romdig's fast encoder to it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace yaz0ref {

// The item stream (no header) that the rule gives for `input`.
std::vector<std::uint8_t> encodeByFullScan(std::span<const std::uint8_t> input);

}  // namespace yaz0ref
