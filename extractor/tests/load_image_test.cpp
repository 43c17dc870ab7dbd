// Images are read whole into memory: what another program does to the file during a
// run cannot take the bytes away, and a file cut short while it is read is refused.
#include "files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "test_support.h"

namespace romdig {
namespace {

using test::ByteVector;
using test::ScratchDir;

ByteVector sampleBytes() {
    ByteVector bytes(1 << 20);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{7});
    return bytes;
}

// Through a mapping, touching the bytes of a truncated file ends the process (SIGBUS).
TEST(LoadImage, BytesOutliveTheFileBeingCutShort) {
    ScratchDir dir;
    const ByteVector bytes = sampleBytes();
    test::writeBytes("game.z64", bytes);
    const LoadedImage image = loadImage("game.z64");
    ASSERT_EQ(image.status(), ImageStatus::ok);
    std::filesystem::resize_file("game.z64", 0);
    EXPECT_TRUE(std::equal(image.bytes().begin(), image.bytes().end(), bytes.begin(), bytes.end()));
}

TEST(LoadImage, FileCutShortWhileItIsReadIsRefused) {
    ScratchDir dir;
    test::writeBytes("game.z64", sampleBytes());
    InputFile file("game.z64");
    ASSERT_TRUE(file.isOpen());
    std::filesystem::resize_file("game.z64", 4096);  // after the size was taken, before the read
    const LoadedImage image = loadImage(file);
    EXPECT_EQ(image.status(), ImageStatus::shrank);
    EXPECT_TRUE(image.bytes().empty());
}

}  // namespace
}  // namespace romdig
