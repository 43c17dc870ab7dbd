/*
 * Checks header checksums, boot code kind detection and header field reading against images built
 * in memory. Expected checksum words are fixed vectors, and boot code kinds are produced by
 * forging the CRC-32 of the boot code range.
 */
#include "checksum.h"
#include "crc_forge.h"
#include "header.h"

#include <gtest/gtest.h>

#include <vector>

namespace romdig {
namespace {

using Buffer = std::vector<std::uint8_t>;

constexpr CicKind allKinds[] = {CicKind::cic6101, CicKind::cic6102, CicKind::cic6103, CicKind::cic6105,
                                CicKind::cic6106};

// A fixed byte pattern over the whole checksummed range, the same on every run.
Buffer patternP() {
    Buffer image(checksumEnd);
    for (std::uint64_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>((i * 2654435761ull) >> 13);
    return image;
}

// Words computed outside the project for every kind.
TEST(HeaderChecksum, ReproducesTheVectors) {
    struct Case {
        CicKind kind;
        HeaderChecksum pattern, zeros;
    } cases[] = {
        {CicKind::cic6101, {0xF5CE50DC, 0x432FD320}, {0xF8CA4DDC, 0x303A4DDC}},
        {CicKind::cic6102, {0xF5CE50DC, 0x432FD320}, {0xF8CA4DDC, 0x303A4DDC}},
        {CicKind::cic6103, {0xA6947459, 0xA2687D91}, {0xA3886759, 0x40EC6759}},
        {CicKind::cic6105, {0xDC2AF736, 0x480FA2E6}, {0xDF26F436, 0xDF26F436}},
        {CicKind::cic6106, {0x5B347D9E, 0x8ABEE6B1}, {0x04100F9E, 0x89F80F9E}},
    };
    const Buffer pattern = patternP(), zeros(checksumEnd, 0);
    for (const auto& c : cases) {
        EXPECT_EQ(computeHeaderChecksum(pattern, c.kind), c.pattern) << cicKindName(c.kind);
        EXPECT_EQ(computeHeaderChecksum(zeros, c.kind), c.zeros) << cicKindName(c.kind);
    }
    // One byte short of checksumEnd gives no checksum at all.
    EXPECT_EQ(computeHeaderChecksum(Buffer(checksumEnd - 1, 0), CicKind::cic6102), std::nullopt);
}

// Boot code forged to each kind's CRC-32 is told apart; one changed byte is no kind.
TEST(BootCode, KindFollowsTheCrcOfTheBootCode) {
    Buffer image(bootCodeEnd);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 3);
    for (CicKind kind : allKinds) {
        // Each pass forges the same buffer to the next kind's CRC, so the last pass leaves it at
        // cic6106.
        romgen::forgeCrc32(std::span(image).subspan(bootCodeStart, bootCodeEnd - bootCodeStart), cicBootCodeCrc(kind));
        EXPECT_EQ(bootCodeCrc(image), cicBootCodeCrc(kind));
        EXPECT_EQ(detectCicKind(image), kind) << cicKindName(kind);
    }
    // Flipping one bit inside the boot code leaves a CRC that matches no kind.
    image[0x500] ^= 1;
    EXPECT_EQ(detectCicKind(image), std::nullopt);
    // The header before 0x40 is no part of the boot code.
    image[0x500] ^= 1;
    image[0x10] ^= 0xFF;
    // Changing byte 0x10 leaves the boot code CRC alone, so the last forged kind is still found.
    EXPECT_EQ(detectCicKind(image), CicKind::cic6106);
    EXPECT_EQ(detectCicKind(Buffer(bootCodeEnd - 1, 0)), std::nullopt);
}

TEST(HeaderFields, TitleCodeRegionRevision) {
    Buffer image(0x40, 0);
    const std::string title = "SUPER\x01GAME   ";
    std::copy(title.begin(), title.end(), image.begin() + 0x20);
    // The game code fills 0x3B to 0x3E, and its last letter at 0x3E is read as the region; 0x3F
    // holds the revision.
    image[0x3B] = 'N', image[0x3C] = 'Z', image[0x3D] = 'L', image[0x3E] = 'P', image[0x3F] = 2;
    const auto fields = readHeaderFields(image);
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->title, "SUPER?GAME");  // trailing blanks and NULs go, a control byte shows as '?'
    EXPECT_EQ(fields->gameCode, "NZLP");
    EXPECT_EQ(fields->region, 'P');
    EXPECT_EQ(regionName(fields->region), "Europe");
    EXPECT_EQ(fields->revision, 2);
    EXPECT_EQ(regionName('J'), "Japan");
    EXPECT_EQ(regionName('q'), "unknown");
    // A buffer of 0x3F bytes lacks the revision byte, so no fields are read.
    EXPECT_EQ(readHeaderFields(Buffer(0x3F, 0)), std::nullopt);
}

}  // namespace
}  // namespace romdig
