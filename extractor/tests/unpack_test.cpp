/*
 * Tests unpackYaz0Blocks. It finds Yaz0 blocks in a buffer and writes each decoded block to a file
 * named by the source name and the block's offset in hex. The fixture moves each test into its own
 * scratch folder. Its unpack helper runs one call with a scripted console and keeps the printed
 * text, and files() then reads back everything that was produced. The cases cover where blocks
 * start and stop, damaged streams, the cache that reuses blocks for repeated stored bytes, and
 * output files that cannot be created.
 */
#include "unpack.h"
#include "yaz0_encoder.h"

#include <gtest/gtest.h>


#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/output_folder.h"
#include "test_platform.h"
#include "test_support.h"

namespace romdig {
namespace {

namespace fs = std::filesystem;
using Buffer = std::vector<std::uint8_t>;
using Files = std::map<std::string, Buffer>;

Buffer text(const std::string& s) { return Buffer(s.begin(), s.end()); }

// a is taken by value, so each + returns a new buffer with b appended, and test data can be
// chained.
Buffer operator+(Buffer a, const Buffer& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Buffer literalBlock(const Buffer& data, std::uint32_t declared) { return test::literalYaz0Block(data, declared); }

// Lower-case hex with no prefix, matching the offset suffix in block file names; 26 gives "1a".
std::string hex(std::size_t value) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%zx", value);
    return digits;
}

Buffer encoded(const Buffer& data) { return romdig::encodeYaz0Block(data); }

// Deterministic filler. With seed 3, byte 7 is (7 / 5 * 3) ^ (7 % 3) = 3 ^ 1 = 2.
Buffer sample(std::size_t size, unsigned seed) {
    Buffer b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>((i / 5 * seed) ^ (i % 3));
    return b;
}

class UnpackTest : public ::testing::Test {
protected:
    // Each test gets its own folder, so files() sees only what that test made.
    void SetUp() override {
        home_ = fs::current_path();
        scratch_ = test::makeScratchFolder("unpack_test_");
        fs::current_path(scratch_);
    }
    void TearDown() override {
        fs::current_path(home_);
        fs::remove_all(scratch_);
    }

    // Unpacks into the scratch folder; what it prints goes to printed_.
    UnpackResult unpack(const Buffer& data, const std::string& name = "a.zobj") {
        const Buffer exact(data);  // exactly sized, so ASan sees any over-read
        // "." is the scratch folder, since SetUp changed into it.
        OutputFolder folder(".");
        test::ScriptedConsole io;
        const UnpackResult result = unpackYaz0Blocks(exact, name, folder, io.console);
        printed_ = io.printed();
        return result;
    }

    // Every regular file of the scratch folder with its bytes.
    Files files() const {
        Files found;
        for (const auto& entry : fs::recursive_directory_iterator(scratch_)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            // Keys are paths relative to the scratch folder, so they compare directly with names
            // such as "a.zobj 0".
            found[fs::relative(entry.path(), scratch_).string()] =
                Buffer(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return found;
    }

    std::string printed_;

private:
    fs::path home_, scratch_;
};

TEST_F(UnpackTest, WritesOneFilePerBlockNamedByItsOffset) {
    const Buffer first = sample(3000, 3), second = sample(700, 11);
    // The magic appears only among a stream's literal bytes, so it must not start a second block.
    const Buffer withMagicInside = text("xxYaz0") + Buffer{0, 0, 1, 0} + text("yy");
    // One group of eight literals (code 0xFF) fills the declared 8 bytes. The trailing 0x00 is a
    // code byte that is never needed, and the next block starts right after it at 16 + 9 + 1 = 26
    // = 0x1a.
    const Buffer spareCodeByte = text("Yaz0") + Buffer{0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0} +
                                 Buffer{0xFF, 1, 2, 3, 4, 5, 6, 7, 8} + Buffer{0x00};
    Buffer oddHeader = encoded(first);
    // Header bytes 8 to 15 are overwritten with nonzero values; the decoded output must still
    // equal first.
    for (int i = 8; i < 16; ++i) oddHeader[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0xA0 + i);
    const Buffer sizeZero = literalBlock({}, 0);
    const Buffer negative = literalBlock({}, 0x80000010);

    // In the filler case, the second block's name is the offset 3 ("pad") plus the first block's
    // size plus 6 ("filler"), in hex. An empty block is only its 16-byte header, so the block
    // after it is named "10". In the last case, code 0x80 gives one literal 'a' followed by a
    // back-reference at distance 1 that runs past the declared 10 bytes.
    struct Case {
        const char* what;
        Buffer data;
        Files expected;
        // damaged counts blocks expected to fail. Their files still appear in expected, so
        // blockFiles should equal expected.size() minus damaged.
        int damaged = 0;
    } cases[] = {
        {"one block at the start", encoded(first), {{"a.zobj 0", first}}},
        {"filler between and after blocks",
         text("pad") + encoded(first) + text("filler") + encoded(second) + text("tail"),
         {{"a.zobj 3", first}, {"a.zobj " + hex(3 + encoded(first).size() + 6), second}}},
        {"Yaz0 inside a stream starts no block", literalBlock(withMagicInside, 12), {{"a.zobj 0", withMagicInside}}},
        {"header bytes 8 to 15 are ignored", oddHeader, {{"a.zobj 0", first}}},
        {"spare code byte, next block right after it", spareCodeByte + literalBlock({9}, 1),
         {{"a.zobj 0", {1, 2, 3, 4, 5, 6, 7, 8}}, {"a.zobj 1a", {9}}}},
        {"size 0: empty file, search goes on after the header", sizeZero + literalBlock({5}, 1),
         {{"a.zobj 0", {}}, {"a.zobj 10", {5}}}},
        {"top bit set: empty file, search goes on after the header", negative + literalBlock({5}, 1),
         {{"a.zobj 0", {}}, {"a.zobj 10", {5}}}, 1},
        {"only the exact magic counts", text("yaz0YAZ0Yaz1") + Buffer(20, 0), {}},
        {"no magic at all", text("Ya"), {}},
        {"magic ending on the last byte", text("....Yaz0"), {}},
        {"header cut off after a block", literalBlock({1, 2}, 2) + text("Yaz0") + Buffer{0, 0, 0, 1, 0, 0, 0},
         {{"a.zobj 0", {1, 2}}}},
        {"truncated stream keeps what it produced", literalBlock({1, 2, 3, 4, 5}, 9), {{"a.zobj 0", {1, 2, 3, 4, 5}}}, 1},
        {"huge size, short stream", literalBlock({7, 7, 7}, 0x7FFFFFFF), {{"a.zobj 0", {7, 7, 7}}}, 1},
        {"a last run past the declared size is cut there", literalBlock({}, 10) + Buffer{0x80, 'a', 0, 0, 0xFF},
         {{"a.zobj 0", Buffer(10, 'a')}}},
    };
    // Each case starts with an empty folder: the previous case's files are removed by their
    // relative names, which resolve against the current scratch folder.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [name, bytes] : files()) fs::remove(name);
        const UnpackResult result = unpack(c.data);
        EXPECT_EQ(result.status, c.damaged ? UnpackStatus::damaged : UnpackStatus::done);
        EXPECT_EQ(result.damagedBlocks, c.damaged);
        EXPECT_EQ(result.blockFiles, int(c.expected.size()) - c.damaged);
        EXPECT_EQ(files(), c.expected);
    }
}

// A row that stores the same bytes as the row before gets the same files from the
// blocks kept for it, a damaged one reported again, without decoding them again.
TEST_F(UnpackTest, RowStoringTheSameBytesReusesTheKeptBlocks) {
    const Buffer first = literalBlock({1, 2, 3}, 3);
    // The second block declares 4 bytes but holds only 2, so it is damaged.
    Buffer data = first + literalBlock({4, 5}, 4);
    const StoredRange range{0x1000, static_cast<std::uint32_t>(data.size())};
    UnpackCache cache;
    OutputFolder folder(".");
    test::ScriptedConsole io;
    // The first call decodes both blocks, writes a.zobj files and fills the cache for this range.
    EXPECT_EQ(unpackYaz0Blocks(data, "a.zobj", folder, io.console, &cache, range, true).damagedBlocks, 1);

    std::fill(data.begin(), data.end(), std::uint8_t{0});  // what the kept blocks stand for is not read again
    test::ScriptedConsole again;
    // Called with the same range and a zeroed buffer, the files for b.zobj still match a.zobj's,
    // which shows the result comes from the cache.
    const UnpackResult reused = unpackYaz0Blocks(data, "b.zobj", folder, again.console, &cache, range, false);
    EXPECT_EQ(reused.status, UnpackStatus::damaged);
    // Only the intact block counts in blockFiles; the damaged one is reported again and its file
    // is still written.
    EXPECT_EQ(reused.blockFiles, 1);
    // The second block starts right after the first, so the first block's size in hex is its
    // offset.
    const std::string second = hex(first.size());
    EXPECT_EQ(again.printed(), "Damaged Yaz0 block in b.zobj at offset " + second + ": 2 of 4 bytes decoded.\n");
    EXPECT_EQ(files(), (Files{{"a.zobj 0", {1, 2, 3}}, {"a.zobj " + second, {4, 5}}, {"b.zobj 0", {1, 2, 3}},
                              {"b.zobj " + second, {4, 5}}}));

    // Other stored bytes are decoded as they are.
    EXPECT_EQ(unpackYaz0Blocks(data, "c.zobj", folder, again.console, &cache, StoredRange{0x2000, 8}, false).blockFiles, 0);
    EXPECT_FALSE(fs::exists("c.zobj 0"));
}

TEST_F(UnpackTest, ReplacesAnExistingFile) {
    // The existing file is larger than the output, so it must be fully replaced, not just
    // overwritten at the start.
    std::ofstream("a.zobj 0", std::ios::binary) << std::string(5000, 'z');
    ASSERT_EQ(unpack(literalBlock({1, 2, 3}, 3)).status, UnpackStatus::done);
    EXPECT_EQ(files(), (Files{{"a.zobj 0", {1, 2, 3}}}));
    EXPECT_EQ(printed_, "");
}

// A damaged block is reported; its file keeps what was decoded, but never replaces
// an older file, which may be the whole one.
TEST_F(UnpackTest, DamagedBlockIsReportedAndNeverReplacesAnOlderFile) {
    const Buffer data = Buffer(26, '.') + literalBlock({1, 2, 3, 4, 5}, 9);
    // The block at offset 26 = 0x1a declares 9 bytes, but its stream holds only 5.
    EXPECT_EQ(unpack(data).status, UnpackStatus::damaged);
    EXPECT_EQ(printed_, "Damaged Yaz0 block in a.zobj at offset 1a: 5 of 9 bytes decoded.\n");
    EXPECT_EQ(files(), (Files{{"a.zobj 1a", {1, 2, 3, 4, 5}}}));

    // A nine-byte file is put in its place, as a complete file from an earlier run would be.
    std::ofstream("a.zobj 1a", std::ios::binary) << std::string(9, 'w');
    EXPECT_EQ(unpack(data).status, UnpackStatus::damaged);
    EXPECT_EQ(printed_, "Damaged Yaz0 block in a.zobj at offset 1a: 5 of 9 bytes decoded.\n");
    // The old file stays untouched even though the damaged block is reported again.
    EXPECT_EQ(files(), (Files{{"a.zobj 1a", Buffer(9, 'w')}}));
}

TEST_F(UnpackTest, BlockNamesUpToTheLongestFileName) {
    const std::string longest(253, 'n');  // "<name> 0" is 255 characters
    ASSERT_EQ(unpack(literalBlock({4}, 1), longest).status, UnpackStatus::done);
    EXPECT_EQ(files(), (Files{{longest + " 0", {4}}}));
    // One more character makes the name 256 characters long; the unpack stops with cannotCreate
    // and reports it.
    EXPECT_EQ(unpack(literalBlock({4}, 1), longest + "n").status, UnpackStatus::cannotCreate);
    EXPECT_EQ(printed_, "Could not create file " + longest + "n 0.  Extraction stopped.\n");
}

TEST_F(UnpackTest, StopsAtOnceWhenAFileCannotBeCreated) {
    const Buffer data = literalBlock({1}, 1) + literalBlock({2}, 1) + literalBlock({3}, 1);
    // Each one-byte literal block is 16 + 1 + 1 = 18 bytes, so the second block starts at 0x12.
    fs::create_directory("a.zobj 12");  // a folder stands where the second block's file goes
    EXPECT_EQ(unpack(data).status, UnpackStatus::cannotCreate);
    EXPECT_EQ(printed_, "Could not create file a.zobj 12.  Extraction stopped.\n");
    EXPECT_EQ(files(), (Files{{"a.zobj 0", {1}}}));  // the first stays, the third is never made
}

// Links and FIFOs named like a block file are neither followed nor waited on.
TEST_F(UnpackTest, NeverWritesThroughALinkOrIntoAFifo) {
    SKIP_WITHOUT_POSIX_FILES("Links and FIFOs");
    // The file lives outside the scratch folder and is named by process id; a followed link would
    // change its contents.
    const fs::path outside = fs::temp_directory_path() / ("unpack_outside_" + std::to_string(test::processId()));
    std::ofstream(outside, std::ios::binary) << "precious";
    for (const auto& plant : {"link", "dangling", "fifo"}) {
        SCOPED_TRACE(plant);
        fs::remove("a.zobj 0");
        if (plant == std::string("link")) fs::create_symlink(outside, "a.zobj 0");
        // The dangling link points to a name that does not exist, so following it would create
        // that file, which is checked afterwards.
        if (plant == std::string("dangling")) fs::create_symlink(outside.string() + "_new", "a.zobj 0");
        if (plant == std::string("fifo")) {
            ASSERT_TRUE(test::makeFifo("a.zobj 0"));
        }
        // Each planted entry must make the unpack fail, instead of writing through the link or
        // blocking on the FIFO.
        EXPECT_EQ(unpack(literalBlock({1, 2}, 2)).status, UnpackStatus::cannotCreate);
        EXPECT_EQ(printed_, "Could not create file a.zobj 0.  Extraction stopped.\n");
    }
    EXPECT_EQ(test::readBytes(outside), text("precious"));
    EXPECT_FALSE(fs::exists(outside.string() + "_new"));
    fs::remove(outside);
}

TEST_F(UnpackTest, AFullDiskCountsAsNotCreated) {
    SKIP_WITHOUT_POSIX_FILES("File-size limits");
    // Under a ten-byte limit, writing the 100-byte block fails; this must be reported the same way
    // as a file that could not be created.
    test::FileSizeLimit limit(10);
    EXPECT_EQ(unpack(literalBlock(Buffer(100, 1), 100)).status, UnpackStatus::cannotCreate);
    EXPECT_EQ(printed_, "Could not create file a.zobj 0.  Extraction stopped.\n");
}

}  // namespace
}  // namespace romdig
