// Finds the Yaz0 blocks of an exported file and writes each one's decoded bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// A Yaz0 block found in an exported file's bytes (big endian).
struct FoundBlock {
    std::uint32_t offset = 0;    // of its magic
    std::uint32_t declared = 0;  // the size its header declares
    Bytes decoded;               // what its stream gave, at most `declared` bytes; valid during the visit
    std::uint32_t end = 0;       // one past the last stream byte used: where the search resumes
    bool damaged() const { return decoded.size() < declared; }
};

// Visits the blocks of `data` in order, as the unpacking finds them: the search resumes
// right after the bytes each stream consumed, so "Yaz0" inside a stream starts no
// block, and it stops at a magic whose 16-byte header is cut off by the end of `data`.
// `visit` returns false to stop. False when a block was too large to decode here: the
// walk ends before it, as the unpacking does.
bool walkYaz0Blocks(Bytes data, const std::function<bool(const FoundBlock&)>& visit);

// "<sourceName> <offset in lowercase hex>": the file a block's decoded bytes go to.
std::string blockFileName(const std::string& sourceName, std::uint32_t offset);

// Where a row's stored bytes lie in the image: what two rows must share for one to
// reuse the other's decoded blocks.
struct StoredRange {
    std::uint32_t start = 0, length = 0;
    bool operator==(const StoredRange&) const = default;
};

class UnpackCache;

// Writes one file "<sourceName> <offset in hex>" per block found in `data`, in
// `folder`, replacing an older file of that name. The file holds exactly the block's
// declared size. Blocks are found as walkYaz0Blocks finds them.
// A block whose stream gives fewer bytes than declared is reported as damaged; its
// file holds what was decoded, unless an older file of that name exists: that one
// stays. A file that cannot be created or written in full is reported and ends the
// unpacking at once (cannotCreate); files written before stay.
//
// With a cache and the `stored` range `data` was taken from, blocks that the cache
// holds for that range are written without decoding; with `keep`, the blocks of
// this file are kept there for the next row.
UnpackResult unpackYaz0Blocks(Bytes data, const std::string& sourceName, OutputFolder& folder, Console& console,
                              UnpackCache* cache = nullptr, std::optional<StoredRange> stored = std::nullopt,
                              bool keep = false);

// The decoded blocks of one file, kept for the next row when it stores the same bytes,
// so that they are decoded once. Files that decode to more than `budget` bytes are
// not kept.
class UnpackCache {
public:
    explicit UnpackCache(std::size_t budget = std::size_t{256} << 20) : budget_(budget) {}

    // Whether the last file unpacked with `keep` set came from `range`, whole.
    bool holds(StoredRange range) const { return key_ == range; }

private:
    friend UnpackResult unpackYaz0Blocks(Bytes, const std::string&, OutputFolder&, Console&, UnpackCache*,
                                         std::optional<StoredRange>, bool);
    struct Block {
        std::int32_t offset;
        std::uint32_t declared;
        std::size_t at;  // of its bytes in bytes_
        std::uint32_t kept;
        bool damaged;
    };
    std::optional<StoredRange> key_;
    std::vector<Block> blocks_;
    std::vector<std::uint8_t> bytes_;
    std::size_t budget_;
};

}  // namespace romdig
