/*
 * Decodes a Yaz0 item stream one byte at a time until declaredSize bytes are out, stopping before
 * any item that would overrun the source or destination or copy from before the output's start.
 */
#include "yaz0_reference.h"

namespace yaz0ref {

romdig::Yaz0Result decodeByteByByte(const std::uint8_t* source, std::int64_t srcLen, std::uint8_t* destination,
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
            // A high nibble of 0 marks the three-byte form: bytes 0x03 0x10 0x05 give distance
            // 0x310+1=785 and length 5+18=23.
            if (length == 2) {
                if (src + 3 > srcLen) break;
                length = source[src + 2] + 18;
                size = 3;
            }
            if (distance > out || out + length > dstLen) break;
            // Copying one byte at a time lets a distance shorter than the length repeat a run.
            for (std::int64_t i = 0; i < length; ++i, ++out) destination[out] = destination[out - distance];
            src += size;
        }
        code = (code << 1) & 0xFF;
        --bits;
        // Advanced only after a whole item is written, so a break reports the source up to the
        // last complete item.
        consumed = src;
    }
    return {static_cast<std::int32_t>(consumed), static_cast<std::int32_t>(out)};
}

}  // namespace yaz0ref
