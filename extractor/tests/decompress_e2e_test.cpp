// romdig decompress over the sample builder's own images, checked against what a
// batch extraction of the same image writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "commands/decompress.h"
#include "decompressor.h"
#include "discovery.h"
#include "image.h"
#include "naming.h"
#include "process.h"
#include "sample_rom.h"
#include "test_support.h"

namespace romdig {
namespace {

namespace fs = std::filesystem;
using test::ByteVector;
using test::readBytes;
using test::ScratchDir;
using test::writeBytes;

struct CommandRun {
    int status;
    std::string out, err;
};

CommandRun decompress(const DecompressOptions& options) {
    std::ostringstream out, err;
    const int status = runDecompress(options, out, err);
    return {status, out.str(), err.str()};
}

// romgen's default set for an image of `megabytes`, padded to that size.
romgen::Built sampleImage(std::uint32_t megabytes, romgen::Layout layout = {}) {
    layout.imageSize = megabytes << 20;
    return romgen::buildRom(romgen::defaultResources(1, true, romgen::defaultCount, layout.imageSize), layout);
}

test::ProcessResult extract(const std::string& image, const std::string& folder) {
    return test::runProcess(ROMDIG_PATH, {"--batch", "-q", "-o", folder, image}, "");
}

// The decoded block files "<name> <offset>" of one exported file, joined in offset order.
ByteVector joinedBlockFiles(const fs::path& folder, const std::string& name) {
    std::map<unsigned long, fs::path> blocks;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string file = entry.path().filename().string();
        if (file.size() > name.size() + 1 && file.rfind(name + " ", 0) == 0)
            blocks[std::stoul(file.substr(name.size() + 1), nullptr, 16)] = entry.path();
    }
    ByteVector joined;
    for (const auto& [offset, path] : blocks) {
        const ByteVector bytes = readBytes(path);
        joined.insert(joined.end(), bytes.begin(), bytes.end());
    }
    return joined;
}

// Each compressed row of the output holds exactly the extraction's decoded block files
// of that row, one after the other; in every byte order, with or without names.
TEST(DecompressE2E, CompressedRowsAreTheExtractionsBlockFilesJoined) {
    struct Case {
        const char* what;
        std::uint32_t megabytes;
        romgen::ByteOrder order;
        bool names;
    } cases[] = {
        {"2 MB", 2, romgen::ByteOrder::big, true},
        {"16 MB", 16, romgen::ByteOrder::big, true},
        {"2 MB pair-swapped", 2, romgen::ByteOrder::pairSwapped, true},
        {"2 MB word-swapped", 2, romgen::ByteOrder::wordReversed, true},
        {"2 MB without names", 2, romgen::ByteOrder::big, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        romgen::Layout layout;
        layout.order = c.order;
        layout.withNames = c.names;
        const romgen::Built built = sampleImage(c.megabytes, layout);
        writeBytes("game.rom", built.image);
        const CommandRun run = decompress({.image = "game.rom", .output = "out.z64"});
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_EQ(extract("game.rom", "files").status, 0);

        const ByteVector out = readBytes("out.z64");
        std::size_t compared = 0;
        for (std::size_t i = 0; i < built.rows.size(); ++i) {
            const romgen::Row& row = built.rows[i];
            if (row.storedEnd == 0) continue;
            const std::string name = c.names ? resourceFileName(built.names[i]) : lowerHex8(row.storedStart);
            const ByteVector joined = joinedBlockFiles("files", name);
            ASSERT_EQ(joined.size(), row.end - row.start) << name;
            ASSERT_TRUE(std::equal(joined.begin(), joined.end(), out.begin() + row.start)) << name;
            ++compared;
        }
        EXPECT_GT(compared, 100u);
    }
}

// A row that stores the same bytes as the row before it (a cache for the extraction, a
// shared decode for decompress) gets the same bytes from both.
TEST(DecompressE2E, RowsStoringTheSameBytesAgree) {
    ScratchDir dir;
    const std::vector<romgen::Resource> resources = {{"boot", romgen::sampleContents(1, 0x2000)},
                                                     {"first", romgen::sampleContents(2, 0x6000), true, 2},
                                                     {"again", romgen::sampleContents(3, 0x100), true}};
    romgen::Built built = romgen::buildRom(resources, {});
    romgen::Row& again = built.rows[2];
    again = {again.start, again.start + 0x6000, built.rows[1].storedStart, built.rows[1].storedEnd};
    const std::uint32_t words[] = {again.start, again.end, again.storedStart, again.storedEnd};
    for (std::size_t k = 0; k < 4; ++k) writeBigEndian32(built.image.data() + built.tableOffset + 32 + 4 * k, words[k]);
    writeBytes("game.z64", built.image);

    const CommandRun run = decompress({.image = "game.z64"});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(extract("game.z64", "files").status, 0);
    const ByteVector out = readBytes("game.decompressed.z64");
    EXPECT_EQ(joinedBlockFiles("files", "first.zdata"), resources[1].data);
    EXPECT_EQ(joinedBlockFiles("files", "again.zdata"), resources[1].data);
    EXPECT_EQ(ByteVector(out.begin() + again.start, out.begin() + again.end), resources[1].data);
}

// A table after the data is rewritten at its offset: where the rows' decoded bytes reach
// over it, nothing is written; where it lies past them, the output grows to hold it.
// Either way no output whose table reads differently is left.
TEST(DecompressE2E, TablesAtTheEnd) {
    romgen::Layout layout;
    layout.tablesAtEnd = true;
    {
        ScratchDir dir;
        writeBytes("game.z64", sampleImage(2, layout).image);
        const CommandRun run = decompress({.image = "game.z64"});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("would overlap the file table rewritten at"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists("game.decompressed.z64"));
    }
    {
        ScratchDir dir;
        layout.imageSize = 1u << 20;
        const std::vector<romgen::Resource> resources = {{"first", romgen::sampleContents(1, 0x3000)},
                                                         {"packed", romgen::sampleContents(2, 0x9000), true, 3},
                                                         {"last", romgen::sampleContents(3, 0x800)}};
        const romgen::Built built = romgen::buildRom(resources, layout);
        writeBytes("game.z64", built.image);
        const CommandRun run = decompress({.image = "game.z64"});
        ASSERT_EQ(run.status, 0) << run.err;
        const ByteVector out = readBytes("game.decompressed.z64");
        EXPECT_EQ(out.size(), 1u << 20) << "grown to hold the table";
        const auto written = findLayoutTable(out);
        ASSERT_TRUE(written);
        EXPECT_EQ(*written, rewrittenTable(*findLayoutTable(built.image)));
        EXPECT_EQ(ByteVector(out.begin() + built.rows[1].start, out.begin() + built.rows[1].end), resources[1].data);
    }
}

// The name database that no row covers is left out by default, with a warning, and
// carried over with --keep-uncovered, so that an extraction of the output names its files.
TEST(DecompressE2E, KeepUncoveredCarriesTheNameDatabaseOver) {
    ScratchDir dir;
    const romgen::Built built = sampleImage(2);
    writeBytes("game.z64", built.image);
    CommandRun run = decompress({.image = "game.z64", .output = "zeroed.z64"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("no row covers, from 0x00001000, are left out; --keep-uncovered"), std::string::npos)
        << run.err;
    EXPECT_FALSE(findNameDatabase(readBytes("zeroed.z64"), ByteOrder::bigEndian).found);

    run = decompress({.image = "game.z64", .output = "kept.z64", .keepUncovered = true});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("no row covers"), std::string::npos) << run.err;
    EXPECT_EQ(findNameDatabase(readBytes("kept.z64"), ByteOrder::bigEndian).names, built.names);
    const auto extraction = extract("kept.z64", "files");
    EXPECT_EQ(extraction.status, 0);
    EXPECT_TRUE(fs::exists("files/" + resourceFileName(built.names[3])));
}

}  // namespace
}  // namespace romdig
