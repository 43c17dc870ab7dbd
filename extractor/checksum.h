// Boot-code kinds and the header checksum they verify.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "image.h"

namespace romdig {

enum class CicKind { cic6101, cic6102, cic6103, cic6105, cic6106 };

inline constexpr std::size_t bootCodeStart = 0x40;
inline constexpr std::size_t bootCodeEnd = 0x1000;
inline constexpr std::size_t checksumStart = 0x1000;            // the checksummed megabyte
inline constexpr std::size_t checksumEnd = checksumStart + 0x100000;
inline constexpr std::size_t checksumOffset = 0x10;               // where the two words are stored

// "6101" ... "6106".
std::string_view cicKindName(CicKind kind);

// The CRC-32 that identifies a retail boot code of `kind`.
std::uint32_t cicBootCodeCrc(CicKind kind);

// CRC-32 of the boot code, 0x40-0xFFF of a big-endian image; nothing when the image is shorter.
std::optional<std::uint32_t> bootCodeCrc(Bytes image);

// The kind whose retail boot code `image` (big endian) carries; nothing for any other.
std::optional<CicKind> detectCicKind(Bytes image);

struct HeaderChecksum {
    std::uint32_t first = 0, second = 0;  // the words at 0x10 and 0x14
    bool operator==(const HeaderChecksum&) const = default;
};

// The checksum `kind` computes over 0x1000-0x100FFF of a big-endian image; nothing when
// the image ends before 0x101000.
std::optional<HeaderChecksum> computeHeaderChecksum(Bytes image, CicKind kind);

// The two words stored at 0x10 of a big-endian image; nothing when it is shorter than 0x18.
std::optional<HeaderChecksum> storedHeaderChecksum(Bytes image);

// Stores the checksum `kind` computes at 0x10; false, with nothing changed, when the
// image ends before 0x101000.
bool recomputeHeaderChecksum(std::span<std::uint8_t> image, CicKind kind);

}  // namespace romdig
