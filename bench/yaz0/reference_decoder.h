// The baseline: a plain decoder that copies one byte at a time and checks nothing.
#pragma once

#include "yaz0.h"

#include <cstdint>

namespace yaz0bench {

// Well-formed streams only; the destination needs decompressedSize + 272 bytes.
romdig::Yaz0Result referenceDecode(const std::uint8_t* source, std::uint8_t* destination,
                                   std::int32_t decompressedSize);

}  // namespace yaz0bench
