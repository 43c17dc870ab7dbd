/*
 * Tests `decodeYaz0`. Hand-built well-formed streams are checked for their exact output and bytes
 * consumed. Malformed or cut streams must stop at each bound. Random streams must agree with the
 * byte-at-a-time `yaz0ref::decodeByteByByte`. Also tests the `yaz0OutputCapacity` bounds. The
 * `decode` helper places a canary zone after the destination to catch writes past `capacity`.
 * `StreamBuilder` emits items and inserts a code byte ahead of every eight.
 */
#include "yaz0.h"
#include "yaz0_reference.h"
#include "yaz0_encoder.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

namespace romdig {
namespace {

using Buffer = std::vector<std::uint8_t>;

// Every byte past the capacity starts as this value; any change means the decoder wrote out of
// bounds.
constexpr std::uint8_t canary = 0xCC;
constexpr std::size_t canaryBytes = 64;

struct Decoded {
    Yaz0Result result;
    Buffer output;  // the first bytesWritten bytes of the destination
};

// Decodes from a source buffer of exactly the stream's size (so ASan sees any
// over-read) into a destination of `capacity` bytes followed by a canary zone that
// must stay untouched.
Decoded decode(const Buffer& stream, std::int32_t declaredSize, std::int32_t capacity) {
    const Buffer source(stream);
    Buffer destination(static_cast<std::size_t>(capacity) + canaryBytes, canary);
    const Yaz0Result r = decodeYaz0(source.data(), static_cast<std::int32_t>(source.size()), destination.data(),
                                    capacity, declaredSize);
    // The loop stops at the first changed byte, so one overrun gives one failure, not up to 64.
    for (std::size_t i = static_cast<std::size_t>(capacity); i < destination.size(); ++i) {
        EXPECT_EQ(destination[i], canary) << "write past the destination at " << i;
        if (destination[i] != canary) break;
    }
    EXPECT_LE(r.bytesRead, static_cast<std::int32_t>(stream.size()));
    EXPECT_LE(r.bytesWritten, capacity);
    // The result is clamped at 0, so a negative `bytesWritten` cannot turn into a huge unsigned
    // size.
    destination.resize(static_cast<std::size_t>(std::max(r.bytesWritten, 0)));
    return {r, destination};
}

Decoded decode(const Buffer& stream, std::int32_t declaredSize) {
    // 272 spare bytes: a copy that starts before the declared size may finish past it, and at most
    // 273 bytes are copied. With declared size d, writes stay below d - 1 + 273 = d + 272; a
    // negative size gets just 272.
    return decode(stream, declaredSize, std::max(declaredSize, 0) + 272);
}

// The byte-at-a-time yardstick for the fast paths.
Yaz0Result referenceDecode(const Buffer& source, Buffer& destination, std::int32_t declaredSize) {
    return yaz0ref::decodeByteByByte(source.data(), static_cast<std::int64_t>(source.size()), destination.data(),
                                     static_cast<std::int64_t>(destination.size()), declaredSize);
}

// Literals and back-references, with code bytes placed for every eight items.
class StreamBuilder {
public:
    StreamBuilder& literal(std::uint8_t b) {
        // `item` runs first, so a new code byte lands in front of the item's own bytes.
        item(true);
        bytes.push_back(b);
        return *this;
    }
    StreamBuilder& literals(std::size_t count, std::uint8_t first = 0) {
        // `first + i` wraps modulo 256 in the cast.
        for (std::size_t i = 0; i < count; ++i) literal(static_cast<std::uint8_t>(first + i));
        return *this;
    }
    // `distance` is how far back the copy starts (1 = the byte produced last).
    StreamBuilder& reference(unsigned distance, unsigned length) {
        item(false);
        // Distances 1 to 4096 become 0 to 4095, which fit the 12 bits split over the high nibble's
        // partner and the next byte. For example, 4096 gives d = 0xFFF.
        const unsigned d = distance - 1;
        // Lengths 3 to 17 use the 2-byte form, with `length - 2` (1 to 15) in the high nibble.
        // Longer lengths use the 3-byte form: a zero nibble, then `length - 18` in the third byte,
        // so 273 is stored as 255. Example: reference(4096, 3) gives 0x1F 0xFF.
        if (length <= 17) {
            bytes.push_back(static_cast<std::uint8_t>(((length - 2) << 4) | (d >> 8)));
            bytes.push_back(static_cast<std::uint8_t>(d));
        } else {
            bytes.push_back(static_cast<std::uint8_t>(d >> 8));
            bytes.push_back(static_cast<std::uint8_t>(d));
            bytes.push_back(static_cast<std::uint8_t>(length - 18));
        }
        return *this;
    }
    StreamBuilder& references(std::size_t count, unsigned distance, unsigned length) {
        for (std::size_t i = 0; i < count; ++i) reference(distance, length);
        return *this;
    }
    // Public so that tests can take or pad the finished stream directly.
    Buffer bytes;

private:
    void item(bool isLiteral) {
        // Every eighth item opens a code byte at the current end, placed before that group's
        // items.
        if (count % 8 == 0) {
            codeAt = bytes.size();
            bytes.push_back(0);
        }
        // The first item of a group takes bit 0x80 and the eighth takes 0x01; a clear bit marks a
        // reference.
        if (isLiteral) bytes[codeAt] |= static_cast<std::uint8_t>(0x80 >> (count % 8));
        ++count;
    }
    // `codeAt` is the index of the open group's code byte; `count` counts every item so far.
    std::size_t codeAt = 0, count = 0;
};

TEST(DecodeYaz0, WellFormedStreams) {
    // Code 0x80: the literal 'a', then 0x30 0x00, a copy of 5 (3 + 2) from distance 1, giving six
    // 'a's in 4 bytes.
    const Buffer sixA = {0x80, 0x61, 0x30, 0x00};
    // 0xFF marks eight literals; a second group then holds one literal 9 behind its own code byte
    // 0x80.
    Buffer eightLiteralsThenOne = {0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 0x80, 9};
    // `bytesRead` is what the decoder consumed. When the declared size is reached exactly at a
    // group's end, the next code byte is not read: 9 bytes, not 10, for a declared size of 8.
    struct Case {
        const char* what;
        Buffer stream;
        std::int32_t declared;
        Buffer output;
        std::int32_t bytesRead;
    } cases[] = {
        {"literal then run of 5", sixA, 6, Buffer(6, 'a'), 4},
        {"stops before the run", sixA, 1, {'a'}, 2},
        {"run is not cut at the size", sixA, 3, Buffer(6, 'a'), 4},
        {"size 0 reads nothing", sixA, 0, {}, 0},
        {"negative size reads nothing", sixA, std::numeric_limits<std::int32_t>::min(), {}, 0},
        {"3-byte form, longest run", {0x80, 'x', 0x00, 0x00, 0xFF}, 274, Buffer(274, 'x'), 5},
        {"3-byte form, shortest run", {0x80, 'x', 0x00, 0x00, 0x00}, 19, Buffer(19, 'x'), 5},
        {"2-byte form, shortest run", {0x80, 'x', 0x10, 0x00}, 4, Buffer(4, 'x'), 4},
        {"2-byte form, longest run", {0x80, 'x', 0xF0, 0x00}, 18, Buffer(18, 'x'), 4},
        {"period 3", {0xE0, 'a', 'b', 'c', 0x50, 0x02}, 10, {'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c', 'a'}, 6},
        {"second code byte not needed", eightLiteralsThenOne, 8, {1, 2, 3, 4, 5, 6, 7, 8}, 9},
        {"second code byte needed", eightLiteralsThenOne, 9, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 11},
        // Some encoders leave a spare code byte after a full last group: it is not read.
        {"spare code byte", {0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 0x00}, 8, {1, 2, 3, 4, 5, 6, 7, 8}, 9},
    };
    for (const auto& c : cases) {
        // The default capacity of `declared + 272` gives room for a run that passes the size, as
        // "run is not cut at the size" expects (6 bytes for a declared size of 3).
        const Decoded d = decode(c.stream, c.declared);
        EXPECT_EQ(d.output, c.output) << c.what;
        EXPECT_EQ(d.result.bytesRead, c.bytesRead) << c.what;
        EXPECT_EQ(d.result.bytesWritten, static_cast<std::int32_t>(c.output.size())) << c.what;
    }
}

TEST(DecodeYaz0, FarthestDistanceReachesBackFullWindow) {
    StreamBuilder s;
    // 4096 literals, then a copy of 3 from distance 4096 that begins at the very first byte.
    s.literals(4096).reference(4096, 3);
    const Decoded d = decode(s.bytes, 4099);
    ASSERT_EQ(d.result.bytesWritten, 4099);
    EXPECT_EQ(d.result.bytesRead, static_cast<std::int32_t>(s.bytes.size()));
    // The copied bytes must repeat bytes 0 to 2.
    EXPECT_EQ(Buffer(d.output.begin() + 4096, d.output.end()), Buffer(d.output.begin(), d.output.begin() + 3));
}

// Malformed streams stop at the bound and report what was consumed and produced.
TEST(DecodeYaz0, StopsAtEveryBound) {
    // The extra 0xFF bytes lie behind the bad reference, so the decoder never gets to use them;
    // they only make the source look long enough.
    const auto padded = [](StreamBuilder s) {  // room enough for the fast path to be the one that stops
        s.bytes.resize(s.bytes.size() + 40, 0xFF);
        return s.bytes;
    };
    // A bad first item leaves its code byte unconsumed ("code byte without items" reads 0). So
    // after 104 literals (13 groups of 9 bytes = 117), "opens a group" reads 117, while
    // "mid-group" also counts the new code byte and two literals: 120 read, 106 written. For the
    // runs: the first group takes 23 bytes and each later group 25, so two full groups plus the
    // first read 73 bytes.
    struct Case {
        const char* what;
        Buffer stream;
        std::int32_t declared, capacity;
        std::int32_t bytesRead, bytesWritten;
    } cases[] = {
        {"empty source", {}, 5, 300, 0, 0},
        {"code byte without items", {0xFF}, 5, 300, 0, 0},
        {"source ends inside a group", {0xFF, 1, 2}, 5, 300, 3, 2},
        {"2-byte item cut", {0x80, 'x', 0x30}, 6, 300, 2, 1},
        {"3-byte item cut", {0x80, 'x', 0x00, 0x00}, 19, 300, 2, 1},
        {"reference before the start", {0x00, 0x30, 0x00}, 5, 300, 0, 0},
        {"reference one byte too far", {0xC0, 'a', 'b', 0x10, 0x02}, 5, 300, 3, 2},
        {"no room for a literal", {0xE0, 1, 2, 3}, 3, 2, 3, 2},
        {"no room for the whole run", {0x80, 'x', 0xF0, 0x00}, 18, 10, 2, 1},
        // 1 + 7 x 273, then groups of 8 x 273: the third such group would end at 6280.
        {"runs fill the destination to its last byte", StreamBuilder().literal(0).references(7 + 8 * 4, 1, 273).bytes,
         100000, 1912 + 2 * 2184, 73, 1912 + 2 * 2184},
        {"runs stop 11 bytes before the destination's end", StreamBuilder().literal(0).references(7 + 8 * 4, 1, 273).bytes,
         100000, 1912 + 2 * 2184 + 11, 73, 1912 + 2 * 2184},
        {"declared size reached inside a group of runs", StreamBuilder().literal(0).references(7 + 8 * 4, 1, 273).bytes,
         4096 + 1800, 100000, 70, 4096 + 7 * 273},
        {"fast path: bad reference mid-group", padded(StreamBuilder().literals(104).literals(2).reference(4096, 3)),
         10000, 20000, 120, 106},
        {"fast path: bad reference opens a group", padded(StreamBuilder().literals(104).reference(4096, 3)), 10000,
         20000, 117, 104},
    };
    for (const auto& c : cases) {
        // `decode` also checks the canary zone and that neither count passes its bound.
        const Decoded d = decode(c.stream, c.declared, c.capacity);
        EXPECT_EQ(d.result.bytesRead, c.bytesRead) << c.what;
        EXPECT_EQ(d.result.bytesWritten, c.bytesWritten) << c.what;
    }
}

// Random streams, well formed or not, against the byte-at-a-time decoder: every
// copy width, distance and length, cut anywhere, into tight and roomy destinations.
TEST(DecodeYaz0, MatchesByteLoopOnRandomStreams) {
    // A fixed seed keeps every round the same from run to run.
    std::mt19937 rng(1234);
    auto pick = [&](unsigned lo, unsigned hi) { return std::uniform_int_distribution<unsigned>(lo, hi)(rng); };
    for (int round = 0; round < 400; ++round) {
        StreamBuilder s;
        unsigned produced = 0;
        const unsigned items = pick(1, 3000);
        // In every fourth round, distances may reach 4096 whatever has been produced, so copies
        // from before the start occur.
        const bool allowBad = round % 4 == 0;
        for (unsigned i = 0; i < items; ++i) {
            // The first item is always a literal, so well-formed rounds always have a byte to
            // copy.
            if (produced == 0 || pick(0, 2) == 0) {
                s.literal(static_cast<std::uint8_t>(pick(0, 255)));
                ++produced;
                continue;
            }
            const unsigned limit = allowBad ? 4096 : std::min(produced, 4096u);
            // Half of the distances are at most 20, so they often fall below the length, making
            // copies that overlap their own output.
            const unsigned distance = pick(0, 1) ? pick(1, std::min(limit, 20u)) : pick(1, limit);
            // Both forms are drawn: 3 to 17 for the 2-byte form, 18 to 273 for the 3-byte form.
            const unsigned length = pick(0, 1) ? pick(3, 17) : pick(18, 273);
            s.reference(distance, length);
            produced += length;
        }
        Buffer stream = s.bytes;
        // Every third round cuts the stream at a random byte, often inside an item or right after
        // a code byte.
        if (round % 3 == 0) stream.resize(pick(0, static_cast<unsigned>(stream.size())));
        // Every fifth round declares less than the stream would produce.
        const auto declared = static_cast<std::int32_t>(round % 5 == 0 ? pick(0, produced) : produced);
        // Even rounds get the full 272 of slack; odd rounds get a random capacity, often too small
        // for the data.
        const auto capacity = static_cast<std::int32_t>(round % 2 == 0 ? declared + 272 : pick(0, declared + 300));

        Buffer expected(static_cast<std::size_t>(capacity));
        const Yaz0Result want = referenceDecode(stream, expected, declared);
        expected.resize(static_cast<std::size_t>(want.bytesWritten));
        const Decoded got = decode(stream, declared, capacity);
        ASSERT_EQ(got.result.bytesRead, want.bytesRead) << "round " << round;
        ASSERT_EQ(got.result.bytesWritten, want.bytesWritten) << "round " << round;
        ASSERT_EQ(got.output, expected) << "round " << round;
    }
}

TEST(DecodeYaz0, EncodedDataFitsAnExactDestination) {
    std::mt19937 rng(7);
    Buffer input;
    while (input.size() < 300000) {
        // Stretches of up to 5000 random bytes, period-7 ramps or zeros give the encoder literals,
        // short copies and long runs.
        const unsigned kind = rng() % 3, count = 1 + rng() % 5000;
        for (unsigned i = 0; i < count; ++i)
            input.push_back(kind == 0 ? std::uint8_t(rng()) : kind == 1 ? std::uint8_t(i % 7) : std::uint8_t(0));
    }
    const Buffer stream = romdig::encodeYaz0Stream(input);
    const auto size = static_cast<std::int32_t>(input.size());
    // The capacity equals the size with no slack, so the whole input only comes back if no copy
    // the encoder emits runs past the end.
    const Decoded d = decode(stream, size, size);
    EXPECT_EQ(d.result.bytesRead, static_cast<std::int32_t>(stream.size()));
    EXPECT_EQ(d.output, input);
}

TEST(Yaz0OutputCapacity, BoundedByDeclaredSizeAndByWhatTheInputCanExpandTo) {
    // 100 + 272 = 372: the declared size plus room for one run started at its last byte; the
    // 1000-byte stream could expand much further, so the declared size sets the bound.
    EXPECT_EQ(yaz0OutputCapacity(100, 1000), 372);
    // 20 bytes hold one code byte and at most 8 items, each at most 273 long.
    EXPECT_EQ(yaz0OutputCapacity(0x7FFFFFFF, 20), 8 * 273);          // one group at most
    EXPECT_EQ(yaz0OutputCapacity(0x7FFFFFFF, 26), 2 * 8 * 273);      // a second code byte starts
    EXPECT_EQ(yaz0OutputCapacity(0x7FFFFFFF, 0x7FFFFFF0), 0x7FFFFFFF);  // never past what a length can say
    // A zero or negative declared size, or an empty stream, allows no output at all.
    EXPECT_EQ(yaz0OutputCapacity(0, 1000), 0);
    EXPECT_EQ(yaz0OutputCapacity(-5, 1000), 0);
    EXPECT_EQ(yaz0OutputCapacity(100, 0), 0);
}

}  // namespace
}  // namespace romdig
