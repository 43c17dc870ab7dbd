#include "unpack.h"

#include "files.h"
#include "image.h"
#include "yaz0.h"

#include <charconv>
#include <cstring>
#include <new>
#include <vector>

namespace romdig {
namespace {

constexpr std::uint8_t magic[4] = {'Y', 'a', 'z', '0'};
constexpr std::int32_t headerSize = 16;  // magic, size, 8 bytes nobody reads

// "<sourceName> <offset in lowercase hex>", however long the source name is.
std::string blockFileName(const std::string& sourceName, std::int32_t offset) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<std::uint32_t>(offset), 16).ptr;
    return sourceName + ' ' + std::string(digits, end);
}

}  // namespace

UnpackStatus unpackYaz0Blocks(const std::uint8_t* data, std::int32_t length, const std::string& sourceName) {
    std::int32_t position = 0;
    while (position < length) {
        while (length - position > 3 && std::memcmp(data + position, magic, 4) != 0) ++position;
        if (length - position <= 3) break;
        const std::int32_t magicOffset = position;
        // A header cut off by the end of the file holds no block we could read.
        if (length - magicOffset < headerSize) break;

        const auto declaredSize = static_cast<std::int32_t>(readBigEndian32(data + magicOffset + 4));
        const std::int32_t streamStart = magicOffset + headerSize;
        const std::int32_t streamLength = length - streamStart;
        // Never more than the rest of the file can expand to, whatever the header claims.
        const std::int32_t capacity = yaz0OutputCapacity(declaredSize, streamLength);

        // One output area serves every block of the run: it grows to the largest
        // block and spares fresh pages for each one.
        static thread_local std::vector<std::uint8_t> output;
        try {
            if (output.size() < static_cast<std::size_t>(capacity)) output.resize(static_cast<std::size_t>(capacity));
        } catch (const std::bad_alloc&) {
            break;  // nothing more can be unpacked from this file
        }
        const Yaz0Result r = decodeYaz0(data + streamStart, streamLength, output.data(), capacity, declaredSize);

        // A file that cannot be created or that does not take every byte ends the unpacking.
        const auto count = static_cast<std::size_t>(r.bytesWritten);
        if (writeFile(blockFileName(sourceName, magicOffset), {output.data(), count}) != count)
            return UnpackStatus::cannotCreate;
        position = streamStart + r.bytesRead;
    }
    return UnpackStatus::done;
}

}  // namespace romdig
