// romdig compress: round trips through decompress over romgen's decomp layout, from
// every byte order, and the inputs it refuses without writing anything.
#include "commands/compress.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "commands/decompress.h"
#include "digest.h"
#include "image.h"
#include "process.h"
#include "sample_rom.h"
#include "test_support.h"

namespace romdig {
namespace {

using test::ByteVector;
using test::readBytes;
using test::ScratchDir;
using test::writeBytes;

// In address order: 0 header, 1 boot, 2 dmadata (the tables), 3 code, 4 plain_static,
// 5 ovl_En_Test, 6 empty, 7 object_box (empty, compressed), 8 last_scene; rows 6 to 8
// share a start.
const char* const compressedRows = "3,5,7-8";

// The third field marks the four compressed resources (code, ovl_En_Test, object_box, last_scene).
// With the header in front of these eight, they become rows 3, 5, 7 and 8 of nine, which is what
// compressedRows names and what the "9 rows, 4 compressed" summary counts. Reordering this list
// renumbers the rows.
std::vector<romgen::Resource> decompResources() {
    return {{"boot", romgen::sampleContents(1, 0x2345)},
            {"dmadata", {}},
            {"code", romgen::sampleContents(2, 0x30000), true},
            {"plain_static", romgen::sampleContents(3, 0x1001)},
            {"ovl_En_Test", romgen::sampleContents(4, 0x777), true},
            {"empty", {}},
            {"object_box", {}, true},
            {"last_scene", romgen::sampleContents(5, 0x4321), true}};
}

// The withNames and bootCode settings vary per case. The round trip below expects the compressed
// output to be exactly this image, 8388608 bytes long.
ByteVector decompImage(bool withNames, std::optional<CicKind> bootCode) {
    romgen::Layout layout;
    layout.arrangement = romgen::Arrangement::decomp;
    layout.withNames = withNames;
    layout.bootCode = bootCode;
    return romgen::buildRom(decompResources(), layout).image;
}

// Taken by value, so the caller's vector is never reordered. Big-endian input comes back in
// `order`.
ByteVector inOrder(ByteVector bytes, ByteOrder order) {
    toBigEndian(bytes, order);  // its own inverse
    return bytes;
}

struct CommandRun {
    int status;
    std::string out, err;
};

// Runs the command in-process with string streams, so a test can check the status and both outputs
// without spawning the program.
CommandRun compress(CompressOptions options) {
    std::ostringstream out, err;
    const int status = runCompress(options, out, err);
    return {status, out.str(), err.str()};
}

// Counts the entries directly in the current directory, not recursively. The tests use it to prove
// that a run left or wrote nothing.
std::size_t filesHere() { return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("."), {})); }

// game.z64 (the original) and its decompressed image in `order`.
void prepare(const ByteVector& original, ByteOrder order, const std::string& decompressed) {
    // game.z64 stays in the directory; later steps pass it as the --like original.
    writeBytes("game.z64", original);
    std::ostringstream out, err;
    // force lets a leftover temporary be overwritten. An ASSERT here only returns from prepare, so
    // the calling test carries on.
    ASSERT_EQ(runDecompress({.image = "game.z64", .output = "big-endian.tmp", .force = true}, out, err), 0) << err.str();
    // The decompressed image is stored in the case's byte order under the case's name, so compress
    // must detect and undo that order itself.
    writeBytes(decompressed, inOrder(readBytes("big-endian.tmp"), order));
    // Removing the temporary leaves game.z64 as the only file that persists between cases.
    std::filesystem::remove("big-endian.tmp");
}

TEST(Compress, DecompressThenCompressGivesTheImageBack) {
    ScratchDir dir;
    // Cases cover all three byte orders, both ways of choosing rows, and thread counts including
    // 0. They also cover an image without names and one whose boot code is unknown.
    const struct {
        const char* name;
        ByteOrder order;
        bool byRows;
        unsigned threads;
        bool withNames;
        std::optional<CicKind> bootCode;
    } cases[] = {
        {"game.decompressed.z64", ByteOrder::bigEndian, false, 1, true, CicKind::cic6102},
        {"game.decompressed.v64", ByteOrder::pairSwapped, false, 2, true, CicKind::cic6102},
        {"game.decompressed.n64", ByteOrder::wordSwapped, false, 0, true, CicKind::cic6102},
        {"game.decompressed.z64", ByteOrder::bigEndian, true, 3, true, CicKind::cic6102},
        {"game.decompressed.v64", ByteOrder::pairSwapped, true, 1, true, CicKind::cic6102},
        {"game.decompressed.n64", ByteOrder::wordSwapped, true, 4, true, CicKind::cic6102},
        {"nameless.n64", ByteOrder::wordSwapped, false, 2, false, CicKind::cic6105},
        {"unknown-boot.v64", ByteOrder::pairSwapped, true, 2, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.byRows ? " --rows" : " --like"));
        const ByteVector original = decompImage(c.withNames, c.bootCode);
        prepare(original, c.order, c.name);
        CompressOptions options{.image = c.name, .threads = c.threads};
        // --like picks the rows that game.z64 stores compressed. For this image those are the same
        // rows compressedRows lists, so both ways must give the same output.
        if (c.byRows) options.rows = compressedRows;
        else options.like = "game.z64";
        const CommandRun run = compress(options);
        ASSERT_EQ(run.status, 0) << run.err;
        // An unknown boot code still succeeds (status 0) but must write something to err. A known
        // one must leave err empty.
        EXPECT_EQ(run.err.empty(), c.bootCode.has_value()) << run.err;
        // For example, "nameless.n64" yields "nameless.compressed.z64".
        const std::string output = defaultCompressedName(c.name);
        const ByteVector result = readBytes(output);
        // The size is checked first so that a length mismatch is reported on its own rather than
        // as a vague byte difference.
        ASSERT_EQ(result.size(), original.size());
        EXPECT_TRUE(result == original) << "differs from the original";
        EXPECT_NE(run.out.find("9 rows, 4 compressed, 0 without data"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("Wrote " + output + ": 8388608 bytes\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("SHA-1: " + digestImage(original).sha1 + "\n"), std::string::npos) << run.out;
        // MD5 is printed only when asked for; SHA-1 always is.
        EXPECT_EQ(run.out.find("MD5"), std::string::npos);
        // Both files go, so each case starts from game.z64 alone.
        std::filesystem::remove(output);
        std::filesystem::remove(c.name);
    }
    // The one entry is game.z64 from prepare; anything more is a leftover.
    EXPECT_EQ(filesHere(), 1u) << "a temporary file was left";
}

TEST(Compress, RefusesBadInputAndWritesNothing) {
    ScratchDir dir;
    const ByteVector original = decompImage(true, CicKind::cic6102);
    prepare(original, ByteOrder::pairSwapped, "dec.v64");
    const ByteVector decompressed = readBytes("dec.v64");
    // Cutting at 0x36000 leaves row 8 short, so the refusal names row 8.
    writeBytes("short.v64", ByteVector(decompressed.begin(), decompressed.begin() + 0x36000));  // ends inside last_scene
    ByteVector noTable(0x2000, 0);
    // Only the leading word is set, which lets empty.z64 pass as a ROM image and fail later on the
    // missing table. text.z64 below lacks that word and is refused earlier, as "not a ROM image".
    writeBigEndian32(noTable.data(), 0x80371240);
    writeBytes("empty.z64", noTable);
    writeBytes("text.z64", ByteVector(0x2000, 'x'));
    // Its contents are checked after the loop to show the refused overwrite left it alone.
    writeBytes("taken.z64", {1, 2, 3});
    // The table's row holds its four rows and no more: the all-zero row that ends it is
    // the first 16 bytes of row 2, which a Yaz0 block would replace.
    ByteVector tight(0x3000, 0x11);
    // Zeroes the header row; the rest of the image keeps the 0x11 fill.
    std::fill(tight.begin(), tight.begin() + 0x1000, 0);
    writeBigEndian32(tight.data(), 0x80371240);
    // The table at 0x1000 has four rows (header, table row 0x1000-0x1040, rows 2 and 3). Four rows
    // of 16 bytes are exactly 0x40, so the table row has no room for its terminator.
    const std::uint32_t tightRows[4][4] = {
        {0, 0x1000, 0, 0}, {0x1000, 0x1040, 0x1000, 0}, {0x1040, 0x2040, 0x1040, 0}, {0x2040, 0x3000, 0x2040, 0}};
    for (std::size_t r = 0; r < 4; ++r) {
        // Each row is four big-endian words at 0x1000 + 16 * r.
        for (std::size_t w = 0; w < 4; ++w) writeBigEndian32(tight.data() + 0x1000 + 16 * r + 4 * w, tightRows[r][w]);
    }
    // These 16 zero bytes at 0x1040 are both the table's end marker and row 2's first bytes.
    // Compressing row 2 would overwrite them, so the written table would read back with a
    // different number of rows.
    std::fill(tight.begin() + 0x1040, tight.begin() + 0x1050, 0);
    writeBytes("tight.z64", tight);

    // Status 1 is for rows that cannot be laid out or an image already compressed. Status 2 is for
    // bad options, files that cannot be read or parsed, and outputs that would be overwritten.
    const struct {
        const char* what;
        CompressOptions options;
        int status;
        const char* message;
    } cases[] = {
        {"truncated image", {.image = "short.v64", .like = "game.z64"}, 1, "row 8 (000"},
        {"the table's row", {.image = "dec.v64", .rows = "2-3"}, 1, "row 2 (00003350-"},
        {"the table's end in a compressed row", {.image = "tight.z64", .rows = "2"}, 1,
         "the output's file table would read back as"},
        {"a row before the table", {.image = "dec.v64", .rows = "1"}, 1, "would move the table"},
        {"the compressed image itself", {.image = "game.z64", .like = "game.z64"}, 1, "stored compressed"},
        {"index out of range", {.image = "dec.v64", .rows = "3,5-9"}, 2, "row 9 is out of range"},
        {"index list garbage", {.image = "dec.v64", .rows = "3,,5"}, 2, "--rows wants"},
        {"original without table", {.image = "dec.v64", .like = "empty.z64"}, 2, "no file table found in empty.z64"},
        {"original missing", {.image = "dec.v64", .like = "missing.z64"}, 2, "cannot read missing.z64"},
        {"image without table", {.image = "empty.z64", .rows = "0"}, 2, "no file table found in empty.z64"},
        {"not a ROM image", {.image = "text.z64", .rows = "0"}, 2, "not a ROM image"},
        {"no row choice", {.image = "dec.v64"}, 2, "--like ORIGINAL or --rows LIST"},
        {"two row choices", {.image = "dec.v64", .like = "game.z64", .rows = "3"}, 2, "either"},
        {"existing output", {.image = "dec.v64", .output = "taken.z64", .like = "game.z64"}, 2, "use -f"},
        {"the image itself", {.image = "dec.v64", .output = "dec.v64", .like = "game.z64", .force = true}, 2,
         "the image itself"},
        {"the original", {.image = "dec.v64", .output = "game.z64", .like = "game.z64", .force = true}, 2,
         "given with --like"},
    };
    // Counted before the loop, so every case, failing or not, must leave the count unchanged.
    const std::size_t files = filesHere();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CommandRun run = compress(c.options);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Refusals print nothing to out; all text goes to err.
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(filesHere(), files) << "something was written";
    }
    // Without -f the existing output is never touched.
    EXPECT_EQ(readBytes("taken.z64"), (ByteVector{1, 2, 3}));
    // Even with force, the file named by --like must survive unchanged.
    EXPECT_TRUE(readBytes("game.z64") == original);
}

TEST(Compress, ForceReplacesAndABarIsDrawnOnlyWhenAsked) {
    ScratchDir dir;
    const ByteVector original = decompImage(true, CicKind::cic6102);
    prepare(original, ByteOrder::bigEndian, "dec.z64");
    writeBytes("out.z64", {1, 2, 3});
    // out.z64 already exists, so force is needed. utf8 asks for a drawn bar, and md5 adds the MD5
    // line.
    const CommandRun run = compress({.image = "dec.z64",
                                     .output = "out.z64",
                                     .like = "game.z64",
                                     .force = true,
                                     .md5 = true,
                                     .progressBar = CellStyle::utf8});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(readBytes("out.z64") == original);
    std::string full;
    // A full bar is 50 copies of one three-byte UTF-8 cell.
    for (int i = 0; i < 50; ++i) full += "\xE2\x96\x88";
    // Back up 50 cells, blank them and back up again, so the bar's line is cleared before the
    // summary.
    const std::string wipe = std::string(50, '\b') + std::string(50, ' ') + std::string(50, '\b');
    const std::size_t bar = run.out.find(full);
    ASSERT_NE(bar, std::string::npos) << "no full bar";
    // The wipe must follow the full bar immediately.
    EXPECT_EQ(run.out.find(wipe), bar + full.size()) << "the bar is not wiped";
    // rfind from position 0 tests only the start of out. It must not begin with the summary,
    // because the bar has to come first.
    EXPECT_EQ(run.out.rfind("File table at ", 0), std::string::npos) << "the bar comes first";
    const ImageDigests digests = digestImage(original);
    // MD5 comes directly before SHA-1, and its label is padded to align with "SHA-1: ".
    EXPECT_NE(run.out.find("MD5:   " + digests.md5 + "\nSHA-1: " + digests.sha1 + "\n"), std::string::npos) << run.out;
}

TEST(Compress, DefaultOutputSitsBesideTheImage) {
    // The directory is kept and ".decompressed" is replaced by ".compressed".
    EXPECT_EQ(defaultCompressedName("roms/game.decompressed.z64"), "roms/game.compressed.z64");
    // The input's extension is dropped for ".compressed.z64" whatever its byte order.
    EXPECT_EQ(defaultCompressedName("game.v64"), "game.compressed.z64");
    EXPECT_EQ(defaultCompressedName("game"), "game.compressed.z64");
    // Only ".decompressed" is replaced; ".uncompressed" stays as part of the name.
    EXPECT_EQ(defaultCompressedName("oot.uncompressed.z64"), "oot.uncompressed.compressed.z64");
}

// The command line's options reach the command: -j, --rows, the default output, --md5.
TEST(CompressCommandLine, RunsFromTheProgram) {
    ScratchDir dir;
    const ByteVector original = decompImage(true, CicKind::cic6102);
    prepare(original, ByteOrder::wordSwapped, "game.decompressed.n64");
    test::ProcessResult run =
        test::runProcess(ROMDIG_PATH, {"compress", "game.decompressed.n64", "--rows", compressedRows, "-j", "2", "--md5"}, "");
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(readBytes("game.compressed.z64") == original);
    EXPECT_NE(run.output.find("MD5:   " + digestImage(original).md5 + "\n"), std::string::npos) << run.output;
    // Writing into a pipe, the program draws no bar, so no backspaces appear.
    EXPECT_EQ(run.output.find('\b'), std::string::npos) << "a bar into a pipe";

    // Giving both --rows and --like is a usage error.
    run = test::runProcess(ROMDIG_PATH, {"compress", "game.decompressed.n64", "--rows", "3", "--like", "game.z64"}, "");
    EXPECT_EQ(run.status, 2);
    // -j 0 is refused on the command line, although threads = 0 is accepted when the options are
    // built in-process.
    run = test::runProcess(ROMDIG_PATH, {"compress", "game.decompressed.n64", "--rows", "3", "-j", "0"}, "");
    EXPECT_EQ(run.status, 2);
    EXPECT_FALSE(std::filesystem::exists("game.compressed.compressed.z64"));
}

}  // namespace
}  // namespace romdig
