// romdig decompress over sample images, checked against a layout computed here from
// the resources themselves.
#include "commands/decompress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "checksum.h"
#include "digest.h"
#include "image.h"
#include "sample_rom.h"
#include "test_platform.h"
#include "test_support.h"

namespace romdig {
namespace {

using test::ByteVector;
using test::readBytes;
using test::ScratchDir;
using test::writeBytes;

// Marks a row without data: both stored columns of the "nodata" row are set to it, and
// expectedLayout skips copying any row whose storedStart holds it.
constexpr std::uint32_t absent = 0xFFFFFFFF;

// The built image together with the rows as edited after building; every edited row is written
// back into the image, so rows and image agree.
struct Fixture {
    ByteVector image;  // big endian
    std::vector<romgen::Resource> resources;
    std::vector<romgen::Row> rows;  // as in the image, after the leading header row
    // The header row occupies the 16 bytes just before this offset, which is where expectedLayout
    // rewrites it.
    std::uint32_t tableOffset = 0;  // of the first row after the header row
};

// Writes one 16-byte table row as four big-endian words in the order start, end, storedStart,
// storedEnd; `at` plus 16 must lie inside the image.
void putRow(ByteVector& image, std::uint32_t at, const romgen::Row& row) {
    writeBigEndian32(image.data() + at, row.start);
    writeBigEndian32(image.data() + at + 4, row.end);
    writeBigEndian32(image.data() + at + 8, row.storedStart);
    writeBigEndian32(image.data() + at + 12, row.storedEnd);
}

// Compressed and plain rows, then: row 4 made a row without data; compressed row 5
// moved back over most of row 2, to end where row 3 begins; row 6 moved to lie over
// row 5. Row 5's old place stays zero.
Fixture mixedFixture(std::optional<CicKind> bootCode = CicKind::cic6102) {
    Fixture f;
    // The third field marks a resource stored compressed; four are marked, and with the header row
    // the table has nine rows, which the command's summary is checked against.
    f.resources = {{"boot", romgen::sampleContents(1, 0x2000)},
                   {"code", romgen::sampleContents(2, 0x100000), true},
                   {"first", romgen::sampleContents(3, 0x5000), true},
                   {"plain", romgen::sampleContents(4, 0x1230)},
                   {"nodata", romgen::sampleContents(5, 0x800)},
                   {"second", romgen::sampleContents(6, 0x4400), true},
                   {"overlay", romgen::sampleContents(7, 0x300)},
                   {"last", romgen::sampleContents(8, 0x2104), true}};
    romgen::Layout layout;
    layout.bootCode = bootCode;
    const romgen::Built built = romgen::buildRom(f.resources, layout);
    f.image = built.image;
    f.rows = built.rows;
    f.tableOffset = built.tableOffset;
    // Index 4 is "nodata": its stored columns become the marker, so the command lays out no bytes
    // for it.
    f.rows[4].storedStart = f.rows[4].storedEnd = absent;
    // "second" is 0x4400 bytes long, so it is moved to end exactly where "plain" starts and begins
    // 0x4400 before that, lying back over earlier rows.
    f.rows[5].end = f.rows[3].start;
    f.rows[5].start = f.rows[5].end - 0x4400;
    // "overlay" starts 0x100 into "second" and spans 0x300 bytes, so it lies wholly inside it;
    // being later in the table, its bytes must win there.
    f.rows[6].start = f.rows[5].start + 0x100;
    f.rows[6].end = f.rows[6].start + 0x300;
    // Only the three edited rows are rewritten, each at tableOffset plus 16 per index, since
    // `rows` starts after the header row; the stored bytes are left where buildRom put them.
    for (std::size_t i : {4u, 5u, 6u}) putRow(f.image, f.tableOffset + 16 * static_cast<std::uint32_t>(i), f.rows[i]);
    return f;
}


// The header and boot code, every row's resource at its address in row order, the
// table rewritten, FF padding and the checksum of `kind`.
ByteVector expectedLayout(const Fixture& f, std::optional<CicKind> kind) {
    const std::uint64_t lastEnd = f.rows.back().end;
    // The output length is the last row's end rounded up to 0x4000; for an end of 0x119000 that
    // gives 0x11C000.
    ByteVector out(roundUp(lastEnd, 0x4000), 0);
    // The first 0x1000 bytes are carried over unchanged; only the checksum words at 0x10 are
    // replaced below, and only when a kind is given.
    std::copy_n(f.image.begin(), 0x1000, out.begin());
    for (std::size_t i = 0; i < f.rows.size(); ++i) {
        // A row without data leaves its span as earlier rows or the zero fill left it.
        if (f.rows[i].storedStart == absent) continue;
        // Resources are copied in table order, so where rows overlap the later one's bytes
        // overwrite the earlier one's, as with "overlay" over "second".
        std::copy(f.resources[i].data.begin(), f.resources[i].data.end(), out.begin() + f.rows[i].start);
    }
    // The header row is rewritten to map the first 0x1000 bytes as plain, with no stored end.
    putRow(out, f.tableOffset - 16, {0, 0x1000, 0, 0});
    for (std::size_t i = 0; i < f.rows.size(); ++i) {
        const romgen::Row& r = f.rows[i];
        // Every row with data is rewritten as plain, stored at its own address with a zero stored
        // end; rows without data keep their marker columns.
        putRow(out, f.tableOffset + 16 * static_cast<std::uint32_t>(i), r.storedStart == absent ? r : romgen::Row{r.start, r.end, r.start, 0});
    }
    // Bytes from the last end up to the next 0x1000 boundary stay zero and FF fills from there;
    // with an end of 0x119800 that means zeros up to 0x11A000, then FF.
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(roundUp(lastEnd, 0x1000)), out.end(), 0xFF);
    if (kind) {
        // The checksum is taken last because it covers bytes that the table rewrite and the
        // padding have just set; its two words go at 0x10 and 0x14.
        const auto words = computeHeaderChecksum(out, *kind);
        writeBigEndian32(out.data() + 0x10, words->first);
        writeBigEndian32(out.data() + 0x14, words->second);
    }
    return out;
}

// Each region on its own, so a failure names the one that differs.
void expectRegions(const ByteVector& actual, const ByteVector& expected, const Fixture& f) {
    // Sizes are compared first because each region below indexes both vectors with the same range.
    ASSERT_EQ(actual.size(), expected.size());
    std::vector<std::pair<std::string, std::pair<std::uint64_t, std::uint64_t>>> regions = {
        {"header", {0, 0x10}},
        {"checksum words", {0x10, 0x18}},
        {"header and boot code", {0x18, 0x1000}},
        {"between boot code and table", {0x1000, f.tableOffset - 16}},
        {"table", {f.tableOffset - 16, f.tableOffset + 16 * f.rows.size()}},
        {"padding", {f.rows.back().end, actual.size()}},
    };
    // One region per row, named by its position and resource name; where rows overlap, a wrong
    // byte shows up under each of them.
    for (std::size_t i = 0; i < f.rows.size(); ++i)
        regions.push_back({"row " + std::to_string(i + 1) + " " + f.resources[i].name, {f.rows[i].start, f.rows[i].end}});
    for (const auto& [name, range] : regions) {
        const auto from = static_cast<std::ptrdiff_t>(range.first), to = static_cast<std::ptrdiff_t>(range.second);
        EXPECT_TRUE(std::equal(actual.begin() + from, actual.begin() + to, expected.begin() + from)) << name;
    }
    // Catches differences that lie outside every named region, such as a gap between two rows.
    EXPECT_TRUE(actual == expected) << "outside the named regions";
}

// The fixture's name database at 0x1000 lies where no row reaches.
const std::string namesLeftOut =
    "romdig: warning: 55 non-zero bytes that no row covers, from 0x00001000, are left out; --keep-uncovered "
    "carries them over.\n";

struct CommandRun {
    int status;
    std::string out, err;
};

CommandRun decompress(DecompressOptions options) {
    std::ostringstream out, err;
    // The command writes to the given streams, so the tests can compare its messages and summary
    // as text.
    const int status = runDecompress(options, out, err);
    return {status, out.str(), err.str()};
}

ByteVector inOrder(ByteVector bytes, ByteOrder order) {
    // Applied to a big-endian image, the conversion yields the same image stored in `order`.
    toBigEndian(bytes, order);  // its own inverse
    return bytes;
}

TEST(Decompress, LaysOutEveryRegionInEachByteOrder) {
    ScratchDir dir;
    const Fixture f = mixedFixture();
    const ByteVector expected = expectedLayout(f, CicKind::cic6102);
    const struct {
        ByteOrder order;
        const char* name;
    } cases[] = {{ByteOrder::bigEndian, "game.z64"}, {ByteOrder::pairSwapped, "game.v64"}, {ByteOrder::wordSwapped, "game.n64"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes the same output name, and without force the command refuses to replace
        // an existing output, so the previous case's file is removed.
        std::filesystem::remove("game.decompressed.z64");
        writeBytes(c.name, inOrder(f.image, c.order));
        // MD5 is asked for in one case only, so both the line's presence and its absence are
        // checked.
        const bool md5 = c.order == ByteOrder::wordSwapped;  // MD5 only when asked for
        const CommandRun run = decompress({.image = c.name, .md5 = md5});
        ASSERT_EQ(run.status, 0) << run.err;
        // The only warning expected is the one about uncovered bytes; any other message fails the
        // test.
        EXPECT_EQ(run.err, namesLeftOut);
        expectRegions(readBytes("game.decompressed.z64"), expected, f);
        const ImageDigests digests = digestImage(expected);
        // Nine rows are the header row plus eight resources; four are compressed, and "nodata" is
        // the one without data.
        EXPECT_NE(run.out.find("9 rows, 4 compressed, 1 without data"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("6102"), std::string::npos) << run.out;
        // The digests are taken from the expected layout, so the printed hashes must match the
        // bytes laid out, and they must end the output.
        const std::string hashes = (md5 ? "MD5:   " + digests.md5 + "\n" : "") + "SHA-1: " + digests.sha1 + "\n";
        // The min keeps the substring start from underflowing when the output is shorter than the
        // expected hash lines.
        EXPECT_EQ(run.out.substr(run.out.size() - std::min(run.out.size(), hashes.size())), hashes);
    }
    // The directory holds the three input images and one output, since every case writes the same
    // output name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 4) << "a temporary file was left";
}

// Nothing compressed: the image's own bytes, padded; too short for the checksum.
TEST(Decompress, AllPlainImageKeepsItsBytesAndPadsThem) {
    ScratchDir dir;
    std::vector<romgen::Resource> resources = {{"boot", romgen::sampleContents(1, 0x2000)},
                                               {"data", romgen::sampleContents(2, 0x3010)}};
    romgen::Layout layout;
    // The image is built word-reversed and saved as .n64; converting it with wordSwapped gives the
    // big-endian bytes the output should start with.
    layout.order = romgen::ByteOrder::wordReversed;
    const romgen::Built built = romgen::buildRom(resources, layout);
    ByteVector expected = inOrder(built.image, ByteOrder::wordSwapped);
    const std::uint64_t lastEnd = built.rows.back().end;
    // Guards that the output really is longer than the image, so the resize and fill below check
    // the padding.
    ASSERT_LT(expected.size(), roundUp(lastEnd, 0x4000));
    expected.resize(roundUp(lastEnd, 0x4000), 0);
    // The same padding rule as expectedLayout: zeros up to the next 0x1000 boundary past the last
    // row, then FF.
    std::fill(expected.begin() + static_cast<std::ptrdiff_t>(roundUp(lastEnd, 0x1000)), expected.end(), 0xFF);

    writeBytes("plain.n64", built.image);
    const CommandRun run = decompress({.image = "plain.n64", .output = "out.z64"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The output is too small for the header checksum, so the command warns instead of computing
    // it.
    EXPECT_NE(run.err.find("shorter than 0x101000"), std::string::npos) << run.err;
    EXPECT_TRUE(readBytes("out.z64") == expected);
}

TEST(Decompress, UnknownBootCodeKeepsTheWordsUnlessAKindIsNamed) {
    ScratchDir dir;
    // With no boot code given to the builder, the command cannot tell the kind, and its warning
    // points to --cic.
    const Fixture f = mixedFixture(std::nullopt);
    writeBytes("game.z64", f.image);
    CommandRun run = decompress({.image = "game.z64"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("--cic"), std::string::npos) << run.err;
    ByteVector expected = expectedLayout(f, std::nullopt);
    // When no kind is known, the checksum words are carried over from the input image unchanged.
    std::copy_n(f.image.begin() + 0x10, 8, expected.begin() + 0x10);
    EXPECT_TRUE(readBytes("game.decompressed.z64") == expected);

    // Force is needed because the first run left the output in place; naming a kind makes the
    // command compute the checksum for it.
    run = decompress({.image = "game.z64", .cic = CicChoice::cic6103, .force = true});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, namesLeftOut);
    EXPECT_TRUE(readBytes("game.decompressed.z64") == expectedLayout(f, CicKind::cic6103));
}

TEST(Decompress, DamagedBlockWritesNothing) {
    ScratchDir dir;
    Fixture f = mixedFixture();
    // The offset skips the 16-byte block header, so the first code byte is changed.
    f.image[f.rows[2].storedStart + 16] = 0;  // first code byte of "first": a reference before the start
    writeBytes("game.z64", f.image);
    const CommandRun run = decompress({.image = "game.z64"});
    // Damage gives status 1, apart from the status 2 given for refused or missing files.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("row 3 "), std::string::npos) << run.err;
    // 20480 is 0x5000, the size of "first"; decoding fails before any byte is produced.
    EXPECT_NE(run.err.find("0 of 20480 bytes decoded"), std::string::npos) << run.err;
    // Neither an output nor a temporary file may remain once decoding has failed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1) << "only the image may be left";
}

// Decoded bytes that the table search would take for the first row, before the table:
// the output would not read its table back, so it is not written.
TEST(Decompress, OutputWhoseTableWouldReadDifferentlyIsNotWritten) {
    ScratchDir dir;
    // Decoded at 0x200, these 16 bytes form a well-formed row ahead of the real table at 0x1000,
    // so a search from the start would stop there first.
    const ByteVector block = test::literalYaz0Block({0, 0, 0x50, 0, 1, 2, 3, 4, 0, 0, 0x50, 0, 0, 0, 0, 0}, 16);
    // The table at 0x1000 holds the header row, a plain row covering the table itself, and one
    // compressed row that decodes to 0x200.
    const ByteVector image = test::ImageBuilder(0x3000)
                                 .putWords(0, {0x80371240})
                                 .putWords(0x1000, {0, 0x1000, 0, 0, 0x1000, 0x1100, 0x1000, 0, 0x200, 0x210, 0x2000,
                                                    0x2000 + std::uint32_t(block.size())})
                                 .putData(0x2000, block)
                                 .bytes();
    writeBytes("game.z64", image);
    const CommandRun run = decompress({.image = "game.z64"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("would read back as 1 rows at 00000200, not as the 3 rows written at 00001000"),
              std::string::npos)
        << run.err;
    // The read-back check runs before anything is written, so no output file exists.
    EXPECT_FALSE(std::filesystem::exists("game.decompressed.z64"));
}

TEST(Decompress, ExistingOutputNeedsForceAndNoTableIsNothingDone) {
    ScratchDir dir;
    writeBytes("game.z64", mixedFixture().image);
    writeBytes("taken.z64", {1, 2, 3});
    CommandRun run = decompress({.image = "game.z64", .output = "taken.z64"});
    // An existing output without force gives status 2, and the message names the -f option.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("-f"), std::string::npos) << run.err;
    EXPECT_EQ(readBytes("taken.z64"), (ByteVector{1, 2, 3}));

    // Forced over a symlink: the link is replaced, what it points to stays.
    if (test::hasPosixFiles()) {
        // The link points at the existing file, so the test can check that the target keeps its
        // bytes.
        std::filesystem::create_symlink("taken.z64", "link.z64");
        run = decompress({.image = "game.z64", .output = "link.z64", .force = true});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_FALSE(std::filesystem::is_symlink("link.z64"));
        EXPECT_EQ(readBytes("taken.z64"), (ByteVector{1, 2, 3}));
    }
    // Forced over a plain file: replaced.
    run = decompress({.image = "game.z64", .output = "taken.z64", .force = true});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(readBytes("taken.z64"), (ByteVector{1, 2, 3}));

    // Even with force, an output that names the input image is refused.
    run = decompress({.image = "game.z64", .output = "game.z64", .force = true});
    EXPECT_EQ(run.status, 2) << "the image itself is never replaced";

    // The image has the magic word but only zeros after it, so no table can be found.
    ByteVector noTable(0x2000, 0);
    writeBigEndian32(noTable.data(), 0x80371240);
    writeBytes("empty.z64", noTable);
    run = decompress({.image = "empty.z64"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("no file table"), std::string::npos) << run.err;
    // A missing input gives the same status 2 as the other refusals.
    EXPECT_EQ(decompress({.image = "missing.z64"}).status, 2);
    // A run that finds no table writes nothing.
    EXPECT_FALSE(std::filesystem::exists("empty.decompressed.z64"));
}

}  // namespace
}  // namespace romdig
