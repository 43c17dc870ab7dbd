// Finds the Yaz0 blocks of an exported file and writes each one's decoded bytes.
#pragma once

#include <cstdint>
#include <string>

namespace romdig {

enum class UnpackStatus { done, cannotCreate };

// Writes one file "<sourceName> <offset in hex>" per block found in `data`.
// Returns cannotCreate, at once, when such a file cannot be created.
UnpackStatus unpackYaz0Blocks(const std::uint8_t* data, std::int32_t length, const std::string& sourceName);

}  // namespace romdig
