// Finds the Yaz0 blocks of an exported file and writes each one's decoded bytes.
#pragma once

#include <cstdint>
#include <string>

#include "image.h"

namespace romdig {

class Console;
class OutputFolder;

enum class UnpackStatus {
    done,          // every block decoded whole
    damaged,       // some block's stream ended before its declared size
    cannotCreate,  // a block file could not be created or written; the run must stop
};

struct UnpackResult {
    UnpackStatus status = UnpackStatus::done;
    int blockFiles = 0;     // block files written from a whole decode
    int damagedBlocks = 0;  // blocks reported damaged
};

// Writes one file "<sourceName> <offset in hex>" per block found in `data`, in
// `folder`, replacing an older file of that name. The file holds exactly the block's
// declared size. The search resumes right after the bytes each stream consumed, so
// "Yaz0" inside a stream starts no block, and it stops at a magic whose 16-byte
// header is cut off by the end of `data`.
// A block whose stream gives fewer bytes than declared is reported as damaged; its
// file holds what was decoded, unless an older file of that name exists: that one
// stays. A file that cannot be created or written in full is reported and ends the
// unpacking at once (cannotCreate); files written before stay.
UnpackResult unpackYaz0Blocks(Bytes data, const std::string& sourceName, OutputFolder& folder, Console& console);

}  // namespace romdig
