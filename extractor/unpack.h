// Finds the Yaz0 blocks of an exported file and writes each one's decoded bytes.
#pragma once

#include <cstdint>
#include <string>

namespace romdig {

enum class UnpackStatus { done, cannotCreate };

// Writes one file "<sourceName> <offset in hex>" per block found in `data`, in the
// current directory, with one write each; an existing file of that name is replaced.
// The file holds what the block's stream produced. The search resumes right after
// the bytes each stream consumed, so "Yaz0" inside a stream starts no block, and it
// stops at a magic whose 16-byte header is cut off by the end of `data`.
// Returns cannotCreate, at once, when such a file cannot be created or written in
// full; files written before stay.
UnpackStatus unpackYaz0Blocks(const std::uint8_t* data, std::int32_t length, const std::string& sourceName);

}  // namespace romdig
