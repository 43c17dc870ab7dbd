// decodeYaz0 on arbitrary input: four bytes of declared size (big-endian), then the
// stream. The destination is sized as the unpacker sizes it, exactly, so any write
// past it is caught; the result must match a plain byte-at-a-time decoder.
#include "image.h"
#include "yaz0.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

romdig::Yaz0Result byteLoopDecode(const std::uint8_t* source, std::int64_t srcLen, std::uint8_t* destination,
                                  std::int64_t dstLen, std::int32_t declaredSize) {
    std::int64_t src = 0, out = 0, consumed = 0;
    unsigned code = 0;
    int bits = 0;
    while (out < declaredSize) {
        if (bits == 0) {
            if (src >= srcLen) break;
            code = source[src++];
            bits = 8;
        }
        if (code & 0x80) {
            if (src >= srcLen || out >= dstLen) break;
            destination[out++] = source[src++];
        } else {
            if (src + 2 > srcLen) break;
            const unsigned b1 = source[src], distance = (((b1 & 15u) << 8) | source[src + 1]) + 1;
            std::int64_t length = (b1 >> 4) + 2, size = 2;
            if (length == 2) {
                if (src + 3 > srcLen) break;
                length = source[src + 2] + 18;
                size = 3;
            }
            if (distance > out || out + length > dstLen) break;
            for (std::int64_t i = 0; i < length; ++i, ++out) destination[out] = destination[out - distance];
            src += size;
        }
        code = (code << 1) & 0xFF;
        --bits;
        consumed = src;
    }
    return {static_cast<std::int32_t>(consumed), static_cast<std::int32_t>(out)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4 || size > 0x7FFFFFFF) return 0;
    const auto declared = static_cast<std::int32_t>(romdig::readBigEndian32(data));
    const std::uint8_t* stream = data + 4;
    const auto streamLength = static_cast<std::int32_t>(size - 4);
    const std::int32_t capacity = romdig::yaz0OutputCapacity(declared, streamLength);

    std::vector<std::uint8_t> output(static_cast<std::size_t>(capacity));
    const romdig::Yaz0Result got = romdig::decodeYaz0(stream, streamLength, output.data(), capacity, declared);
    std::vector<std::uint8_t> expected(static_cast<std::size_t>(capacity));
    const romdig::Yaz0Result want = byteLoopDecode(stream, streamLength, expected.data(), capacity, declared);

    if (got.bytesRead != want.bytesRead || got.bytesWritten != want.bytesWritten) std::abort();
    if (got.bytesWritten > 0 && std::memcmp(output.data(), expected.data(), static_cast<std::size_t>(got.bytesWritten)) != 0)
        std::abort();
    return 0;
}
