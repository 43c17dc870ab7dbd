/*
 * Decodes an item stream one byte at a time: each code byte's bits, highest first, pick a literal
 * byte or a back-reference copied forward byte by byte, so an overlapping copy repeats recent
 * output. One copy may run 272 bytes past decompressedSize, as the longest is 255 + 18 = 273.
 */
#include "reference_decoder.h"

namespace yaz0bench {

romdig::Yaz0Result referenceDecode(const std::uint8_t* source, std::uint8_t* destination,
                                   std::int32_t decompressedSize) {
    std::int32_t src = 0, out = 0;
    std::uint8_t code = 0;
    int bitsLeft = 0;
    while (out < decompressedSize) {
        if (bitsLeft == 0) {
            code = source[src++];
            bitsLeft = 8;
        }
        if (code & 0x80) {
            destination[out++] = source[src++];
        } else {
            const std::uint8_t b1 = source[src], b2 = source[src + 1];
            src += 2;
            // For example, b1 0x31 and b2 0x05 copy 3 + 2 = 5 bytes from ((1 << 8) | 5) + 1 = 262
            // bytes back.
            std::int32_t from = out - ((((b1 & 0x0F) << 8) | b2) + 1);
            std::int32_t length = b1 >> 4;
            if (length == 0) {
                length = source[src++] + 18;
            } else {
                length += 2;
            }
            for (std::int32_t i = 0; i < length; ++i) destination[out++] = destination[from++];
        }
        code = static_cast<std::uint8_t>(code << 1);
        --bitsLeft;
    }
    return {src, out};
}

}  // namespace yaz0bench
