// A byte-at-a-time Yaz0 decoder with the same all-or-nothing bounds as romdig's:
// the yardstick that tests and fuzzing hold the fast decoder to.
#pragma once

#include <cstdint>

#include "yaz0.h"

namespace yaz0ref {

romdig::Yaz0Result decodeByteByByte(const std::uint8_t* source, std::int64_t sourceLength, std::uint8_t* destination,
                                    std::int64_t destinationLength, std::int32_t declaredSize);

}  // namespace yaz0ref
