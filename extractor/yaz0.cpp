#include "yaz0.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

namespace romdig {
namespace {

constexpr std::int32_t maxRun = 273;                // 0x00 0x00 0xFF: the longest back-reference
constexpr std::int32_t groupInput = 1 + 8 * 3;      // a code byte and eight 3-byte items
constexpr std::int32_t groupOutput = 8 * maxRun;    // the most one group can produce
constexpr std::int32_t copyOvershoot = 15;          // wide copies may store this far past a run

inline std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Stores the 16-byte pattern (low, high) every `step` bytes until `length` bytes are
// covered. `step` is a whole number of periods, so every store repeats the same bytes
// and nothing is read back from the output.
inline void fillPattern(std::uint8_t* out, std::uint64_t low, std::uint64_t high, std::uint32_t step,
                        std::uint32_t length) {
    for (std::uint32_t i = 0; i < length; i += step) {
        std::memcpy(out + i, &low, 8);
        std::memcpy(out + i + 8, &high, 8);
    }
}

// Copies a run of `length` bytes that starts `distance` bytes behind `out`, repeating
// the last `distance` bytes when the run overlaps itself. Stores up to `copyOvershoot`
// bytes past the run's end; the caller guarantees the room.
inline void copyRunWide(std::uint8_t* out, std::uint32_t distance, std::uint32_t length) {
    const std::uint8_t* from = out - distance;
    if (distance >= 16) {
        // Each 16-byte chunk is read from at least 16 bytes back: no chunk overlaps its source.
        for (std::uint32_t i = 0; i < length; i += 16) std::memcpy(out + i, from + i, 16);
        return;
    }
    if constexpr (std::endian::native == std::endian::little) {
        // Widening: build 16 bytes of the repeating pattern in two registers once,
        // instead of copying chunks that read back bytes just stored.
        std::uint64_t low, high;
        std::uint32_t step;
        if (distance >= 8) {
            low = load64(from);  // pattern bytes 0..7
            high = low;
            if (distance > 8)    // pattern bytes 8..distance-1 (the last ones before `out`), then 0..
                high = (load64(out - 8) >> (8 * (16 - distance))) | (low << (8 * (distance - 8)));
            step = distance == 8 ? 16 : distance;
        } else {
            low = 0;
            for (std::uint32_t j = 0; j < distance; ++j) low |= std::uint64_t(from[j]) << (8 * j);
            for (std::uint32_t w = distance; w < 8; w *= 2) low |= low << (8 * w);
            // Bytes 8..15 continue the period: bytes 0..7 rotated by 8 mod distance.
            const std::uint32_t r = 8 % distance;
            high = (low >> (8 * r)) | (low << (8 * (distance - r)));
            step = distance * (16 / distance);
        }
        fillPattern(out, low, high, step, length);
    } else {
        for (std::uint32_t i = 0; i < length; ++i) out[i] = from[i];
    }
}

// Where a decode stands between items.
struct DecodeState {
    std::int32_t src = 0;       // next source byte
    std::int32_t out = 0;       // next output byte
    std::int32_t consumed = 0;  // source position right after the last item used
    std::uint32_t code = 0;     // current code byte, next item's bit at 0x80
    int bitsLeft = 0;
};

// Where a group's back-references sit: item positions 0..7, bit 7 of the code byte
// first. Taken from a table so that finding the next item never waits on the bits
// of the one before.
struct GroupShape {
    std::uint8_t references = 0;
    std::uint8_t at[8] = {};
};

constexpr std::array<GroupShape, 256> makeGroupShapes() {
    std::array<GroupShape, 256> shapes{};
    for (unsigned code = 0; code < 256; ++code) {
        GroupShape& shape = shapes[code];
        for (std::uint8_t k = 0; k < 8; ++k) {
            if ((code & (0x80u >> k)) == 0) shape.at[shape.references++] = k;
        }
    }
    return shapes;
}

constexpr std::array<GroupShape, 256> groupShapes = makeGroupShapes();

// Decodes whole groups while a full group of input (and the 8 bytes an 8-byte literal
// copy may read past it) is left and the output is at least `fastTail` bytes short of
// its end. Each back-reference is checked for its distance and for its length against
// the end, so that it and the at most eight literals after it leave every item starting
// below the declared size and every wide store inside the destination. At an item
// that fails a check it leaves the state on that item for the careful loop.
void decodeFast(const std::uint8_t* source, std::int32_t srcLen, std::uint8_t* destination, std::int32_t dstLen,
                std::int32_t decompressedSize, DecodeState& state) {
    constexpr std::int32_t literalRoom = 9;  // up to 8 literals after a run, then one byte still below the end
    constexpr std::int32_t fastTail = 32;
    const std::int64_t inputRoom = std::int64_t{srcLen} - (groupInput + 8);
    const std::int64_t fastEnd = std::min(std::int64_t{dstLen} - (copyOvershoot + 1), std::int64_t{decompressedSize});
    if (inputRoom < 0 || fastEnd < fastTail) return;
    const std::uint8_t* ip = source;
    const std::uint8_t* const ipLast = source + inputRoom;
    std::uint8_t* op = destination;
    std::uint8_t* const opLast = destination + (fastEnd - fastTail);
    std::uint8_t* const runEnd = destination + (fastEnd - literalRoom);  // where a run may end at most

    while (ip <= ipLast && op <= opLast) {
        const std::uint32_t code = *ip++;
        if (code == 0xFF) {  // eight literals, as in incompressible data
            std::memcpy(op, ip, 8);
            ip += 8;
            op += 8;
            continue;
        }
        const GroupShape& shape = groupShapes[code];
        std::uint32_t done = 0;  // items of the group used so far
        for (std::uint32_t j = 0; j < shape.references; ++j) {
            const std::uint32_t k = shape.at[j];
            // The literals before this reference (maybe none): copy 8 bytes, keep as many as there are.
            std::memcpy(op, ip, 8);
            op += k - done;
            ip += k - done;

            const std::uint32_t b1 = ip[0];
            const std::uint32_t distance = (((b1 & 0x0F) << 8) | ip[1]) + 1;
            const std::uint32_t nibble = b1 >> 4;
            const std::uint32_t length = nibble != 0 ? nibble + 2 : ip[2] + 18u;
            if (distance > static_cast<std::uint32_t>(op - destination) ||
                static_cast<std::ptrdiff_t>(length) > runEnd - op) {
                state.consumed = static_cast<std::int32_t>((k == 0 ? ip - 1 : ip) - source);
                state.src = static_cast<std::int32_t>(ip - source);
                state.out = static_cast<std::int32_t>(op - destination);
                state.code = (code << k) & 0xFF;
                state.bitsLeft = static_cast<int>(8 - k);
                return;
            }
            ip += 2 + (nibble == 0);
            copyRunWide(op, distance, length);
            op += length;
            done = k + 1;
        }
        std::memcpy(op, ip, 8);
        op += 8 - done;
        ip += 8 - done;
    }
    state.src = state.consumed = static_cast<std::int32_t>(ip - source);
    state.out = static_cast<std::int32_t>(op - destination);
}

}  // namespace

Yaz0Result decodeYaz0(const std::uint8_t* source, std::int32_t sourceLength, std::uint8_t* destination,
                      std::int32_t destinationLength, std::int32_t decompressedSize) {
    if (decompressedSize <= 0) return {};
    const std::int32_t srcLen = std::max(sourceLength, 0);
    const std::int32_t dstLen = std::max(destinationLength, 0);

    DecodeState state;
    decodeFast(source, srcLen, destination, dstLen, decompressedSize, state);
    auto [src, out, consumed, code, bitsLeft] = state;

    // Near the ends, and after a bad reference: one item at a time, every bound
    // checked before anything is consumed.
    while (out < decompressedSize) {
        if (bitsLeft == 0) {
            if (src >= srcLen) break;
            code = source[src++];
            bitsLeft = 8;
        }
        if (code & 0x80) {
            if (src >= srcLen || out >= dstLen) break;
            destination[out++] = source[src++];
        } else {
            if (srcLen - src < 2) break;
            const std::uint32_t b1 = source[src];
            const std::uint32_t distance = (((b1 & 0x0F) << 8) | source[src + 1]) + 1;
            std::int32_t itemSize = 2;
            std::int32_t length = static_cast<std::int32_t>(b1 >> 4) + 2;
            if (length == 2) {
                if (srcLen - src < 3) break;
                itemSize = 3;
                length = source[src + 2] + 18;
            }
            if (distance > static_cast<std::uint32_t>(out) || dstLen - out < length) break;
            if (dstLen - out >= length + copyOvershoot) {
                copyRunWide(destination + out, distance, static_cast<std::uint32_t>(length));
            } else {
                const std::uint8_t* from = destination + out - distance;
                for (std::int32_t i = 0; i < length; ++i) destination[out + i] = from[i];
            }
            src += itemSize;
            out += length;
        }
        code = (code << 1) & 0xFF;
        --bitsLeft;
        consumed = src;
    }
    return {consumed, out};
}

std::int32_t yaz0OutputCapacity(std::int32_t decompressedSize, std::int64_t sourceLength) {
    if (decompressedSize <= 0 || sourceLength <= 0) return 0;
    const std::int64_t groups = (sourceLength + groupInput - 1) / groupInput;
    const std::int64_t expansionBound = groups * groupOutput;
    const std::int64_t declaredBound = static_cast<std::int64_t>(decompressedSize) + (maxRun - 1);
    return static_cast<std::int32_t>(std::min({expansionBound, declaredBound,
                                               static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max())}));
}

}  // namespace romdig
