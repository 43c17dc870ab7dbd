#include "unpack.h"

#include "console.h"
#include "platform/output_folder.h"
#include "yaz0.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

namespace romdig {
namespace {

constexpr std::uint8_t magic[4] = {'Y', 'a', 'z', '0'};
constexpr std::int32_t headerSize = 16;  // magic, size, 8 bytes nobody reads

std::string lowerHex(std::uint32_t value) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
    return std::string(digits, end);
}

}  // namespace

std::string blockFileName(const std::string& sourceName, std::uint32_t offset) {
    return sourceName + ' ' + lowerHex(offset);
}

void walkYaz0Blocks(Bytes data, const std::function<bool(const FoundBlock&)>& visit) {
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(data.size(), INT32_MAX));
    std::int32_t position = 0;
    while (position < length) {
        while (length - position > 3 && std::memcmp(data.data() + position, magic, 4) != 0) ++position;
        if (length - position <= 3) break;
        const std::int32_t magicOffset = position;
        // A header cut off by the end of the file holds no block we could read.
        if (length - magicOffset < headerSize) break;

        const std::uint32_t declared = readBigEndian32(data.data() + magicOffset + 4);
        const auto declaredSize = static_cast<std::int32_t>(declared);
        const std::int32_t streamStart = magicOffset + headerSize;
        const std::int32_t streamLength = length - streamStart;
        // Never more than the rest of the file can expand to, whatever the header claims.
        const std::int32_t capacity = yaz0OutputCapacity(declaredSize, streamLength);

        // One output area serves every block a thread walks: it grows to the largest
        // block and spares fresh pages for each one.
        static thread_local std::vector<std::uint8_t> output;
        try {
            if (output.size() < static_cast<std::size_t>(capacity)) output.resize(static_cast<std::size_t>(capacity));
        } catch (const std::bad_alloc&) {
            break;  // nothing more can be unpacked from this file
        }
        const Yaz0Result r =
            decodeYaz0(data.data() + streamStart, streamLength, output.data(), capacity, declaredSize);
        // A last run may overshoot the declared size; the block holds the declared bytes only.
        const auto produced = static_cast<std::uint32_t>(std::min(r.bytesWritten, std::max(declaredSize, 0)));
        position = streamStart + r.bytesRead;
        const FoundBlock block{static_cast<std::uint32_t>(magicOffset), declared, {output.data(), produced},
                               static_cast<std::uint32_t>(position)};
        if (!visit(block)) break;
    }
}

UnpackResult unpackYaz0Blocks(Bytes data, const std::string& sourceName, OutputFolder& folder, Console& console) {
    UnpackResult result;
    walkYaz0Blocks(data, [&](const FoundBlock& block) {
        const std::string blockName = blockFileName(sourceName, block.offset);
        const bool damaged = block.damaged();
        if (damaged) {
            console << "Damaged Yaz0 block in " << sourceName << " at offset " << lowerHex(block.offset) << ": "
                    << static_cast<std::int64_t>(block.decoded.size()) << " of " << std::int64_t{block.declared}
                    << " bytes decoded.\n";
            ++result.damagedBlocks;
            if (folder.find(blockName)) return true;  // an older, maybe whole, file stays
        }
        if (folder.write(blockName, block.decoded).status != WriteStatus::written) {
            console << "Could not create file " << blockName << ".  Extraction stopped.\n";
            result.status = UnpackStatus::cannotCreate;
            return false;
        }
        if (!damaged) ++result.blockFiles;
        return true;
    });
    if (result.status == UnpackStatus::done && result.damagedBlocks > 0) result.status = UnpackStatus::damaged;
    return result;
}

}  // namespace romdig
