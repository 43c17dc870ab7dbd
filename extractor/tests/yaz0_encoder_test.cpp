/*
 * Tests the Yaz0 encoder in three ways: by decoding its output again, by comparing it byte for
 * byte with `yaz0ref::encodeByFullScan`, and by re-encoding stored blocks read from disk. Seeded
 * `std::mt19937` helpers build the inputs, so every run sees the same bytes: random bytes,
 * word-like text, repeats, small alphabets, lookahead traps and slowly changing patterns.
 * `roundTrip` sizes the destination with `yaz0OutputCapacity` and expects the decoder to use up
 * the whole stream. Block tests expect a 16-byte header (the magic, a big-endian size, eight zero
 * bytes) followed by the plain stream.
 */
#include "yaz0_encoder.h"

#include "image.h"
#include "sample_rom.h"
#include "yaz0.h"
#include "yaz0_plain_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using Buffer = std::vector<std::uint8_t>;

// The same seed always gives the same bytes; each byte is the low 8 bits of one generator draw.
Buffer randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    Buffer b(size);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    return b;
}

// The fixed seed 5 makes every call give the same words, so a shorter result is a prefix of a
// longer one. Words are appended until at least `size` bytes exist, then the tail is cut, so the
// last word may be partial.
Buffer textLike(std::size_t size) {
    static const char* words[] = {"the ", "scene ", "room ", "actor ", "object ", "of ", "link ", "a ", "\n"};
    std::mt19937 rng(5);
    Buffer b;
    while (b.size() < size) {
        // The `% 9` must match the nine entries of `words`.
        const std::string w = words[rng() % 9];
        b.insert(b.end(), w.begin(), w.end());
    }
    b.resize(size);
    return b;
}

Buffer repeated(const Buffer& part, int times) {
    Buffer b;
    for (int i = 0; i < times; ++i) b.insert(b.end(), part.begin(), part.end());
    return b;
}

// Decodes as the unpacker does and checks that exactly the stream is consumed.
Buffer roundTrip(const Buffer& input, const Buffer& stream) {
    // Only `input.size()` is used as the declared size, so callers may pass a zero buffer of the
    // right length to learn a stream's contents.
    const auto size = static_cast<std::int32_t>(input.size());
    // The capacity is bounded both by the declared size and by what the stream length can expand
    // to, as the unpacker sizes it.
    const std::int32_t capacity = romdig::yaz0OutputCapacity(size, static_cast<std::int64_t>(stream.size()));
    Buffer out(static_cast<std::size_t>(capacity));
    const romdig::Yaz0Result r = romdig::decodeYaz0(stream.data(), static_cast<std::int32_t>(stream.size()),
                                                    out.data(), capacity, size);
    // A stream with spare bytes after the declared size is reached fails here, because the decoder
    // stops without reading them.
    EXPECT_EQ(r.bytesRead, static_cast<std::int32_t>(stream.size()));
    // The output is trimmed to `bytesWritten`, so a short decode shows up as a mismatch with the
    // input.
    out.resize(static_cast<std::size_t>(r.bytesWritten));
    return out;
}

TEST(Yaz0Encoder, RoundTripsExactly) {
    Buffer mixed = textLike(20000);
    // The mixed case joins text, 9000 random bytes, 70000 zeros and a period-7 repeat, so one
    // stream switches between literals, short copies and long runs.
    for (const Buffer& part : {randomBytes(9000, 2), Buffer(70000, 0), repeated({1, 2, 3, 4, 5, 6, 7}, 3000)})
        mixed.insert(mixed.end(), part.begin(), part.end());
    const struct {
        const char* what;
        Buffer input;
    } cases[] = {
        {"empty", {}},
        {"one byte", {42}},
        {"two equal bytes", {7, 7}},
        {"exactly one full group", randomBytes(8, 1)},
        {"exactly two full groups of a run", Buffer(8 * 273 + 1, 9)},
        {"run of 274", Buffer(274, 0)},
        {"short periods", repeated({1, 2, 3}, 500)},
        {"random", randomBytes(100000, 3)},
        {"text", textLike(100000)},
        {"mixed", mixed},
    };
    for (const auto& c : cases) {
        // Each case must decode back to exactly its input.
        const Buffer stream = romdig::encodeYaz0Stream(c.input);
        EXPECT_EQ(roundTrip(c.input, stream), c.input) << c.what;
    }
}

TEST(Yaz0Encoder, UsesTheWholeWindowAndTheLongForm) {
    // Random bytes are hardly compressible, so any saving must come from copying the earlier
    // block.
    const Buffer block = randomBytes(4096, 9);
    const Buffer atWindow = repeated(block, 2);
    Buffer pastWindow = repeated(block, 2);
    // One byte is inserted at index 4096, so the second copy of the block starts 4097 bytes back.
    pastWindow.insert(pastWindow.begin() + std::ptrdiff_t(block.size()), 0x55);

    const std::size_t nearSize = romdig::encodeYaz0Stream(atWindow).size();
    const std::size_t farSize = romdig::encodeYaz0Stream(pastWindow).size();
    // Bound: 4096 literals cost 4096 bytes plus 512 code bytes (4096 * 9 / 8 = 4608). The repeat
    // then needs only about 15 three-byte copies of 273, well under the extra 100.
    EXPECT_LT(nearSize, 4096 * 9 / 8 + 100);  // the copy 4096 back costs next to nothing
    // Without a reachable copy, the 8193 bytes mostly go out as literals, so the stream exceeds
    // 8192.
    EXPECT_GT(farSize, 8192);                 // 4097 back is out of reach
    EXPECT_EQ(roundTrip(atWindow, romdig::encodeYaz0Stream(atWindow)), atWindow);
    EXPECT_EQ(roundTrip(pastWindow, romdig::encodeYaz0Stream(pastWindow)), pastWindow);

    // 100000 zeros: runs of 273 in 3 bytes each, one code byte per eight.
    EXPECT_LT(romdig::encodeYaz0Stream(Buffer(100000, 0)).size(), 100000 / 273 * 3 * 9 / 8 + 10);
}

TEST(Yaz0Encoder, BlockIsHeaderThenStream) {
    // The size 0x012345 has four different bytes, so swapped byte order in the header would show.
    const Buffer input = textLike(0x012345);
    const Buffer block = romdig::encodeYaz0Block(input);
    const Buffer header = {'Y', 'a', 'z', '0', 0x00, 0x01, 0x23, 0x45, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_GE(block.size(), header.size());
    // The size appears in bytes 4 to 7, high byte first.
    EXPECT_EQ(Buffer(block.begin(), block.begin() + 16), header);
    EXPECT_EQ(Buffer(block.begin() + 16, block.end()), romdig::encodeYaz0Stream(input));
}

// A file that cannot be opened reads as empty; the size check after it then fails.
Buffer readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Buffer((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Blocks as the cartridges' own encoder wrote them: edges of the window and of the
// longest pair, lookahead traps, many equally long candidates, mixed data. Only the
// blocks are kept; their decoded bytes are the input.
TEST(Yaz0Encoder, ReproducesTheOriginalEncodersBlocks) {
    int blocks = 0;
    // `ROMDIG_TEST_DATA` is joined to the literal at compile time, so it must expand to a string
    // literal.
    for (const auto& entry : std::filesystem::directory_iterator(ROMDIG_TEST_DATA "/yaz0_exact")) {
        const std::string name = entry.path().filename().string();
        const Buffer block = readFile(entry.path());
        ASSERT_GE(block.size(), 16u) << name;
        // Bytes 4 to 7 of the header hold the declared size.
        const auto size = static_cast<std::int32_t>(romdig::readBigEndian32(block.data() + 4));
        const Buffer stream(block.begin() + 16, block.end());
        // Only the stored block is kept, so its decoded bytes become the encoder's input.
        const Buffer input = roundTrip(Buffer(static_cast<std::size_t>(size)), stream);
        ASSERT_EQ(input.size(), static_cast<std::size_t>(size)) << name;

        // The encoder must rebuild the file byte for byte, header included.
        EXPECT_EQ(romdig::encodeYaz0Block(input), block) << name;
        EXPECT_EQ(yaz0ref::encodeByFullScan(input), stream) << name << " (the plain rule)";
        ++blocks;
    }
    // A minimum count stops an empty or missing folder from passing with nothing checked.
    EXPECT_GE(blocks, 27);
}

// `length` bytes of `alphabet` different values, seeded.
Buffer randomOver(std::size_t length, unsigned alphabet, unsigned seed) {
    // `rng() % alphabet` keeps values below `alphabet`, so an alphabet of 1 gives all zeros;
    // values above 256 would wrap in the cast.
    std::mt19937 rng(seed);
    Buffer b(length);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng() % alphabet);
    return b;
}

Buffer join(std::initializer_list<Buffer> parts) {
    Buffer b;
    for (const Buffer& part : parts) b.insert(b.end(), part.begin(), part.end());
    return b;
}

Buffer slice(const Buffer& b, std::size_t from, std::size_t length) {
    // No bounds check: `from + length` must not pass `b.size()`.
    return Buffer(b.begin() + std::ptrdiff_t(from), b.begin() + std::ptrdiff_t(from + length));
}

// At the last part's first byte the longest match is `here` bytes long, at its second
// byte `next` bytes: each copy in front is cut short by a byte found nowhere else.
Buffer lookahead(std::size_t here, std::size_t next) {
    // The 300 bytes only take values below 100, so 200, 201 and 202 never occur in `s` and end
    // every match at the separators.
    const Buffer s = randomOver(300, 100, 11);
    // The last part is at least `max(here, next + 1) + 5` bytes long. Both matches are therefore
    // cut by the separators, not by the end of the last part. For example, lookahead(3, 5) gives a
    // last part of 11 bytes.
    return join({slice(s, 0, here), {200}, slice(s, 1, next), {201}, slice(s, 0, std::max(here, next + 1) + 5), {202}});
}

// A repeated pattern whose bytes change now and then, the changes `every` bytes apart.
Buffer changingPattern(std::size_t period, std::size_t every, std::size_t size) {
    // Starts from a random pattern; every `every` bytes one random position takes a new random
    // value. Copies one `period` back therefore hold, except across a change.
    Buffer pattern = randomOver(period, 256, 13);
    std::mt19937 rng(17);
    Buffer b;
    for (std::size_t i = 0; i < size; ++i) {
        // `i > 0` keeps the first byte from changing the pattern.
        if (i > 0 && i % every == 0) pattern[rng() % period] = static_cast<std::uint8_t>(rng());
        b.push_back(pattern[i % period]);
    }
    return b;
}

// The encoder must pick exactly the items the full-scan reference picks, so its streams equal the
// reference's byte for byte.
TEST(Yaz0Encoder, FollowsThePlainRule) {
    // 4400 random bytes give enough distinct data for slices placed 4095, 4096 and 4097 bytes
    // back.
    const Buffer r = randomOver(4400, 256, 3);
    const struct {
        const char* what;
        Buffer input;
    } cases[] = {
        {"empty", {}},
        {"one byte", {5}},
        {"two bytes", {5, 5}},
        {"three equal bytes", {5, 5, 5}},
        {"four equal bytes", {5, 5, 5, 5}},
        {"run of 273 after a literal", Buffer(274, 0)},
        {"run of 274 after a literal", Buffer(275, 0)},
        {"run of 546 after a literal", Buffer(547, 0)},
        {"run, one other byte, run", join({Buffer(300, 1), {2}, Buffer(290, 1)})},
        {"copy 4095 back", join({slice(r, 0, 4095), slice(r, 0, 300)})},
        {"copy 4096 back", join({slice(r, 0, 4096), slice(r, 0, 300)})},
        {"copy 4097 back", join({slice(r, 0, 4097), slice(r, 0, 300)})},
        {"copy 4096 back, 4097 back and nearer", join({slice(r, 0, 4097), slice(r, 1, 50), slice(r, 0, 60)})},
        {"copy of 273 bytes", join({slice(r, 0, 400), slice(r, 0, 273), {0}})},
        {"copy of 274 bytes", join({slice(r, 0, 400), slice(r, 0, 274), {0}})},
        {"lookahead one longer: kept", lookahead(3, 4)},
        {"lookahead two longer: taken", lookahead(3, 5)},
        {"lookahead into the long pair", lookahead(16, 18)},
        {"lookahead one short of taken", lookahead(17, 18)},
        {"lookahead from 100 to 102", lookahead(100, 102)},
        {"lookahead to 273", lookahead(271, 273)},
        {"no lookahead past 273", lookahead(272, 273)},
        {"lookahead to the last byte", join({slice(r, 0, 3), {200}, slice(r, 1, 7), {201}, slice(r, 0, 8)})},
        {"equally long candidates", join({randomOver(3000, 2, 5), randomOver(600, 2, 6)})},
        {"runs of one byte in the window, then a long run", join({randomOver(3000, 3, 7), Buffer(2000, 0)})},
        {"pattern of 2 changing", changingPattern(2, 97, 12000)},
        {"pattern of 7 changing", changingPattern(7, 150, 12000)},
        {"pattern of 12 changing", changingPattern(12, 301, 12000)},
        {"sample contents", romgen::sampleContents(9, 60000)},
    };
    for (const auto& c : cases) {
        // Byte-equal streams, not just equal decodes, are required.
        EXPECT_EQ(romdig::encodeYaz0Stream(c.input), yaz0ref::encodeByFullScan(c.input)) << c.what;
    }
    for (unsigned seed = 0; seed < 12; ++seed) {  // small alphabets: long chains, many ties
        // Seeds vary both lengths and alphabets (2 to 5, then 1 to 3 values) to build long match
        // chains with many equal candidates.
        const Buffer input = join({randomOver(2000 + seed * 500, 2 + seed % 4, seed), changingPattern(1 + seed, 60, 3000),
                                   randomOver(3000, 1 + seed % 3, seed + 100)});
        EXPECT_EQ(romdig::encodeYaz0Stream(input), yaz0ref::encodeByFullScan(input)) << "seed " << seed;
    }
}

}  // namespace
