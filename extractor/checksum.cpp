/*
 * Identifies a big-endian image's boot-code kind by the CRC-32 of its boot code, and computes,
 * reads and rewrites the two header checksum words that kind verifies. detectCicKind checks
 * bootCodeCrc against each kind's table CRC. recomputeHeaderChecksum stores the words of
 * computeHeaderChecksum where storedHeaderChecksum reads them, so a rewritten image then compares
 * equal.
 */
#include "checksum.h"

#include <bit>
#include <zlib.h>

namespace romdig {

std::string_view cicKindName(CicKind kind) {
    switch (kind) {
    case CicKind::cic6101: return "6101";
    case CicKind::cic6102: return "6102";
    case CicKind::cic6103: return "6103";
    case CicKind::cic6105: return "6105";
    case CicKind::cic6106: return "6106";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

std::uint32_t cicBootCodeCrc(CicKind kind) {
    switch (kind) {
    case CicKind::cic6101: return 0x6170A4A1;
    case CicKind::cic6102: return 0x90BB6CB5;
    case CicKind::cic6103: return 0x0B050EE0;
    case CicKind::cic6105: return 0x98BC2C86;
    case CicKind::cic6106: return 0xACC8580A;
    }
    return 0;
}

std::optional<std::uint32_t> bootCodeCrc(Bytes image) {
    // The image must reach 0x1000, because the CRC covers the 0xFC0 bytes from 0x40.
    if (image.size() < bootCodeEnd) return std::nullopt;
    const auto crc = ::crc32(0L, image.data() + bootCodeStart, static_cast<uInt>(bootCodeEnd - bootCodeStart));
    return static_cast<std::uint32_t>(crc);
}

std::optional<CicKind> detectCicKind(Bytes image) {
    const auto crc = bootCodeCrc(image);
    if (!crc) return std::nullopt;
    // The first kind whose table CRC matches wins. An unmatched CRC, such as that of a changed
    // boot code, gives nothing.
    for (CicKind kind : {CicKind::cic6101, CicKind::cic6102, CicKind::cic6103, CicKind::cic6105, CicKind::cic6106}) {
        if (cicBootCodeCrc(kind) == *crc) return kind;
    }
    return std::nullopt;
}

namespace {

std::uint32_t seedOf(CicKind kind) {
    switch (kind) {
    case CicKind::cic6101:
    // Both kinds share one seed and the default combination below, so they compute the same
    // checksum.
    case CicKind::cic6102: return 0xF8CA4DDC;
    case CicKind::cic6103: return 0xA3886759;
    case CicKind::cic6105: return 0xDF26F436;
    case CicKind::cic6106: return 0x1FEA617A;
    }
    return 0;
}

}  // namespace

std::optional<HeaderChecksum> computeHeaderChecksum(Bytes image, CicKind kind) {
    if (image.size() < checksumEnd) return std::nullopt;
    const std::uint32_t seed = seedOf(kind);
    std::uint32_t t1 = seed, t2 = seed, t3 = seed, t4 = seed, t5 = seed, t6 = seed;
    const std::uint8_t* const data = image.data();
    // 6105 mixes in the boot code's words at 0x750-0x84F, one per offset modulo 0x100.
    const std::uint8_t* const bootWords = data + 0x750;
    for (std::size_t i = checksumStart; i < checksumEnd; i += 4) {
        const std::uint32_t d = readBigEndian32(data + i);
        // t6 sums the words modulo 2^32 and t4 counts its wraparounds: 0xFFFFFFF0 plus 0x20 gives
        // 0x10 and raises t4 by one.
        if (t6 + d < t6) ++t4;
        t6 += d;
        t3 ^= d;
        // Rotates by the word's low five bits, so d = 0x21 rotates left by 1 to 0x42.
        const std::uint32_t r = std::rotl(d, static_cast<int>(d & 31));
        t5 += r;
        if (t2 < d)
            t2 ^= t6 ^ d;
        else
            t2 ^= r;
        // i steps by 4, so i & 0xFF walks 0x00-0xFC and repeats every 64 words.
        if (kind == CicKind::cic6105)
            t1 += readBigEndian32(bootWords + (i & 0xFF)) ^ d;
        else
            t1 += t5 ^ d;
    }
    switch (kind) {
    case CicKind::cic6103: return HeaderChecksum{(t6 ^ t4) + t3, (t5 ^ t2) + t1};
    case CicKind::cic6106: return HeaderChecksum{t6 * t4 + t3, t5 * t2 + t1};
    default: return HeaderChecksum{t6 ^ t4 ^ t3, t5 ^ t2 ^ t1};
    }
}

bool recomputeHeaderChecksum(std::span<std::uint8_t> image, CicKind kind) {
    const auto words = computeHeaderChecksum(image, kind);
    if (!words) return false;
    writeBigEndian32(image.data() + checksumOffset, words->first);
    writeBigEndian32(image.data() + checksumOffset + 4, words->second);
    return true;
}

std::optional<HeaderChecksum> storedHeaderChecksum(Bytes image) {
    if (image.size() < checksumOffset + 8) return std::nullopt;
    return HeaderChecksum{readBigEndian32(image.data() + checksumOffset), readBigEndian32(image.data() + checksumOffset + 4)};
}

}  // namespace romdig
