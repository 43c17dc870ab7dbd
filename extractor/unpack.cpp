/*
 * Finds the Yaz0 blocks in one file's bytes, decodes each, and writes it to its own file named
 * after the source and the block's hex offset. `walkYaz0Blocks` drives the search and decoding
 * into a per-thread buffer and hands each block to a visitor. `unpackYaz0Blocks` either replays
 * blocks already held in an `UnpackCache` for the same stored range, or walks the data, filling
 * the cache as it goes. Both paths pass each block to `writeBlock`, which reports damage and write
 * failures. `finished` then turns a plain "done" into "damaged" when any block came up short.
 */
#include "unpack.h"

#include "console.h"
#include "platform/output_folder.h"
#include "yaz0_blocks.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <new>

namespace romdig {
namespace {

// `std::to_chars` in base 16 gives lowercase digits with no prefix or padding: 0x1A2B becomes
// "1a2b". A 32-bit value needs at most 8 of the 16 chars.
std::string lowerHex(std::uint32_t value) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
    return std::string(digits, end);
}

// Writes one decoded block's file; false when the unpacking must stop.
bool writeBlock(std::int32_t offset, std::uint32_t declared, Bytes bytes, bool damaged, const std::string& sourceName,
                OutputFolder& folder, Console& console, UnpackResult& result) {
    // The name uses the offset of the block's magic, as passed by the caller.
    const std::string blockName = blockFileName(sourceName, static_cast<std::uint32_t>(offset));
    if (damaged) {
        console << "Damaged Yaz0 block in " << sourceName << " at offset " << lowerHex(std::uint32_t(offset)) << ": "
                << std::int64_t{static_cast<std::int64_t>(bytes.size())} << " of " << std::int64_t{declared}
                << " bytes decoded.\n";
        ++result.damagedBlocks;
        // A damaged block is still counted, but an existing file of that name is left untouched
        // and the walk goes on.
        if (folder.find(blockName)) return true;  // an older, maybe whole, file stays
    }
    if (folder.write(blockName, bytes).status != WriteStatus::written) {
        console << "Could not create file " << blockName << ".  Extraction stopped.\n";
        result.status = UnpackStatus::cannotCreate;
        return false;
    }
    if (!damaged) ++result.blockFiles;
    return true;
}

UnpackResult finished(UnpackResult result) {
    // Only "done" is changed, so `cannotCreate` is never hidden by damage.
    if (result.status == UnpackStatus::done && result.damagedBlocks > 0) result.status = UnpackStatus::damaged;
    return result;
}

}  // namespace

std::string blockFileName(const std::string& sourceName, std::uint32_t offset) {
    // For example, source "x.bin" with offset 0x40 gives "x.bin 40".
    return sourceName + ' ' + lowerHex(offset);
}

bool walkYaz0Blocks(Bytes data, const std::function<bool(const FoundBlock&)>& visit) {
    // The search starts at byte 0 and is then moved past each decoded stream.
    std::int32_t position = 0;
    while (const auto block = findYaz0Block(data, position)) {
        // One output area serves every block a thread walks: it grows to the largest
        // block and spares fresh pages for each one.
        static thread_local std::vector<std::uint8_t> output;
        const auto capacity = static_cast<std::size_t>(yaz0BlockCapacity(data, *block));
        try {
            // The buffer only grows; after an allocation failure this block is never visited, and
            // the function returns false.
            if (output.size() < capacity) output.resize(capacity);
        } catch (const std::bad_alloc&) {
            return false;  // nothing more can be found in this file
        }
        const Yaz0BlockDecode decoded = decodeYaz0Block(data, *block, output.data());
        // Resuming at `decoded.next` skips the consumed stream bytes, so a magic inside a stream
        // is not taken as a block.
        position = decoded.next;
        // `decoded` points into the thread-local buffer, which the next block overwrites, so a
        // visitor must copy anything it keeps.
        const FoundBlock found{static_cast<std::uint32_t>(block->magicOffset), block->declared,
                               {output.data(), decoded.kept}, static_cast<std::uint32_t>(decoded.next)};
        // A visitor that stops the walk still leads to a true result; false only means a block
        // could not be decoded.
        if (!visit(found)) break;
    }
    return true;
}

UnpackResult unpackYaz0Blocks(Bytes data, const std::string& sourceName, OutputFolder& folder, Console& console,
                              UnpackCache* cache, std::optional<StoredRange> stored, bool keep) {
    UnpackResult result;
    // On a hit, the kept blocks are written in their original order with no decoding; a write
    // failure returns at once with status `cannotCreate`.
    if (cache && stored && cache->holds(*stored)) {
        for (const auto& block : cache->blocks_) {
            const Bytes bytes(cache->bytes_.data() + block.at, block.kept);
            if (!writeBlock(block.offset, block.declared, bytes, block.damaged, sourceName, folder, console, result))
                return result;
        }
        return finished(result);
    }
    keep = keep && cache && stored;
    // The cache is emptied on every miss, even without `keep`, so `holds` stays false until a
    // later complete walk sets the key.
    if (cache) {
        cache->key_.reset();
        cache->blocks_.clear();
        cache->bytes_.clear();
    }
    const bool walkedAll = walkYaz0Blocks(data, [&](const FoundBlock& block) {
        if (keep) {
            try {
                // Going over the budget is thrown as `bad_alloc`, so one handler covers both that
                // and a real allocation failure, dropping everything kept for this file.
                if (cache->bytes_.size() + block.decoded.size() > cache->budget_) throw std::bad_alloc();
                cache->blocks_.push_back({static_cast<std::int32_t>(block.offset), block.declared,
                                          cache->bytes_.size(), static_cast<std::uint32_t>(block.decoded.size()),
                                          block.damaged()});
                cache->bytes_.insert(cache->bytes_.end(), block.decoded.begin(), block.decoded.end());
            } catch (const std::bad_alloc&) {
                keep = false;  // too large to keep: the next row decodes it again
                cache->blocks_.clear();
                cache->bytes_ = {};
            }
        }
        return writeBlock(static_cast<std::int32_t>(block.offset), block.declared, block.decoded, block.damaged(),
                          sourceName, folder, console, result);
    });
    // After a failed write the key is not set, so a partly filled cache is never reused.
    if (result.status == UnpackStatus::cannotCreate) return result;
    // The key is set only if keeping survived and the walk reached the end of the data; otherwise
    // the next row decodes again.
    if (keep && walkedAll) cache->key_ = stored;
    return finished(result);
}

}  // namespace romdig
