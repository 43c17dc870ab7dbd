// The sample images hold what the scans expect: the first word, the database, a table
// on the search grid with nothing table-like before it, and the resources' bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <random>
#include <string_view>
#include <tuple>

#include "decompressor.h"
#include "image.h"
#include "manifest.h"
#include "romgen_cli.h"
#include "sample_rom.h"
#include "yaz0.h"
#include "yaz0_encoder.h"

namespace {

using romgen::Built;
using romgen::Layout;
using romgen::Resource;
using Bytes = std::vector<std::uint8_t>;

// Reads the four bytes at `at` as one big-endian word. The at() call on the last byte makes a read
// past the image's end throw std::out_of_range.
std::uint32_t wordAt(const Bytes& image, std::uint64_t at) {
    (void)image.at(at + 3);  // throws rather than read past the end
    return romdig::readBigEndian32(&image[at]);
}

// The same test checkNothingComesFirst applies. A plain row has a nonzero start equal to its
// stored start, and a stored end of 0. For example, {0x1000, 0x1064, 0x1000, 0} matches, while the
// leading row {0, 0x1000, 0, 0} fails on its zero first word.
bool looksLikeFirstRow(const Bytes& image, std::uint64_t at) {
    const std::uint32_t w1 = wordAt(image, at);
    return w1 != 0 && w1 == wordAt(image, at + 8) && wordAt(image, at + 12) == 0;
}

// The prefix is taken by value so it can be extended and returned. The sets use it to give scene
// and room data the leading bytes 0x15 and 0x16.
Bytes withPrefix(Bytes prefix, const Bytes& rest) {
    prefix.insert(prefix.end(), rest.begin(), rest.end());
    return prefix;
}

// A small set with every kind of row: plain, compressed, several blocks, empty, odd sizes.
std::vector<Resource> smallSet() {
    // The first resource is plain, as checkInput demands. "empty" is plain with no bytes,
    // "object_box" compresses zero bytes, and "ovl_En_Door" is stored in three blocks.
    return {
        {"boot", romgen::sampleContents(1, 100), false, 1},
        {"field_scene", withPrefix({0x15, 0x00}, romgen::sampleContents(2, 2000)), true, 1},
        {"ovl_En_Door", romgen::sampleContents(3, 5000), true, 3},
        {"spot00_room_0", withPrefix({0x16, 0x00}, romgen::sampleContents(4, 331)), false, 1},
        {"empty", {}, false, 1},
        {"object_box", {}, true, 1},
        {"link_animetion", romgen::sampleContents(5, 777), false, 1},
    };
}

// Walks the blocks of a compressed row's stored bytes: each "Yaz0" header, its stream,
// then filler up to the next header. Returns the decoded bytes and counts the blocks.
Bytes decodeStored(const Bytes& image, const romgen::Row& row, int& blocks) {
    Bytes decoded;
    blocks = 0;
    std::uint64_t at = row.storedStart;
    const std::string_view magic = "Yaz0";
    // A block needs at least its 16-byte header, so the walk ends once fewer than 16 bytes remain
    // before storedEnd.
    while (at + 16 <= row.storedEnd) {
        if (!std::equal(magic.begin(), magic.end(), image.begin() + static_cast<std::ptrdiff_t>(at))) {
            EXPECT_GT(blocks, 0) << "stored bytes must begin with a block";
            // Filler between blocks and the zero padding after the last block are both stepped
            // over one byte at a time.
            ++at;  // filler between blocks
            continue;
        }
        // The word after "Yaz0" is the decoded size, which is checked against what the decoder
        // writes.
        const auto size = static_cast<std::int32_t>(wordAt(image, at + 4));
        // A block's own length is unknown in advance, so the decoder gets everything up to the
        // row's end and reports how much it consumed.
        const auto streamLength = static_cast<std::int32_t>(row.storedEnd - (at + 16));
        Bytes out(static_cast<std::size_t>(romdig::yaz0OutputCapacity(size, streamLength)) + 1);
        const auto r = romdig::decodeYaz0(&image[at + 16], streamLength, out.data(), static_cast<std::int32_t>(out.size()), size);
        EXPECT_EQ(r.bytesWritten, size);
        decoded.insert(decoded.end(), out.begin(), out.begin() + r.bytesWritten);
        // Moves past the header and the consumed stream, onto filler, padding or the next header.
        at += 16 + static_cast<std::uint64_t>(r.bytesRead);
        ++blocks;
    }
    return decoded;
}

// Everything the scans rely on, checked on the big-endian image.
void checkImage(const Built& built, const Bytes& image, const std::vector<Resource>& resources, const Layout& layout) {
    // The image is checked in big-endian order, so writeHeader's first word must lead. ASSERT
    // stops here because no other offset could be trusted otherwise.
    ASSERT_EQ(wordAt(image, 0), 0x80371240u);
    EXPECT_EQ(image.size() % 4, 0u);

    const std::string_view makerom = "makerom";
    // Without names, "makerom" must not appear anywhere, not even inside resource bytes.
    const bool hasMagic = std::search(image.begin(), image.end(), makerom.begin(), makerom.end()) != image.end();
    EXPECT_EQ(hasMagic, layout.withNames);
    std::uint64_t dbEnd = 0;
    if (layout.withNames) {
        // Mirrors writeDatabase: the magic, a NUL, then each name followed by a NUL. dbEnd then
        // points at the closing byte.
        std::string expected(makerom);
        expected += '\0';
        for (const auto& name : built.names) expected += name + '\0';
        const auto at = image.begin() + built.nameDbOffset;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), at));
        dbEnd = built.nameDbOffset + expected.size();
        const std::uint8_t closing = image.at(dbEnd);
        // writeDatabase ends the database with fillerByte. It must be neither NUL nor a name
        // character, or the scan would read on into a further name.
        EXPECT_TRUE(closing != 0 && (closing < 0x30 || closing > 0x7E)) << int(closing);
        // The database must be the first "makerom" in the whole image, since the scans stop at the
        // first one.
        EXPECT_EQ(built.nameDbOffset, std::search(image.begin(), image.end(), makerom.begin(), makerom.end()) - image.begin());
    }

    // The table: on the grid the search walks, after the database, behind a zero-address
    // row, and nothing on that grid before it passes for its first row.
    const std::uint64_t searchFrom = layout.withNames ? built.nameDbOffset : 0;
    const std::uint64_t table = built.tableOffset;
    // The table lies on the 16-byte grid counted from the database start. For example, with
    // nameDbOffset 0x2001 every grid offset is 1 mod 16. Without names the grid is counted from 0.
    EXPECT_EQ((table - searchFrom) % 16, 0u);
    // The zero-address row may not begin before the database's closing byte.
    EXPECT_GE(table - 16, dbEnd);
    EXPECT_EQ(wordAt(image, table - 16), 0u);
    // Every grid slot the search visits before the table must fail the first-row test. Without
    // names this includes the header and every resource.
    for (std::uint64_t p = searchFrom; p < table; p += 16) EXPECT_FALSE(looksLikeFirstRow(image, p)) << p;
    ASSERT_EQ(built.rows.size(), resources.size());
    // The closing zero row follows the n resource rows directly.
    const std::uint64_t closingRow = table + 16 * resources.size();
    EXPECT_TRUE(std::all_of(image.begin() + closingRow, image.begin() + closingRow + 16, [](auto b) { return b == 0; }));
    // At least one full row must follow the closing row, because the reader stops before the row
    // that begins 16 bytes before the end.
    EXPECT_LT(closingRow, image.size() - 16);

    // A compressed row's stored length differs from its decoded length. From the first compressed
    // row on, stored offsets drift from virtual ones, so start == storedStart only holds before
    // that point.
    bool compressedBefore = false;
    for (std::size_t i = 0; i < resources.size(); ++i) {
        SCOPED_TRACE(resources[i].name);
        const auto& row = built.rows[i];
        const auto& data = resources[i].data;
        const std::uint64_t at = table + 16 * i;
        EXPECT_EQ(wordAt(image, at), row.start);
        EXPECT_EQ(wordAt(image, at + 4), row.end);
        EXPECT_EQ(wordAt(image, at + 8), row.storedStart);
        EXPECT_EQ(wordAt(image, at + 12), row.storedEnd);
        // Holds for empty resources too, whose rows have start == end.
        EXPECT_EQ(row.end - row.start, data.size());
        // Address 0 belongs to the leading row alone.
        EXPECT_NE(row.start, 0u);
        // The first row must pass the search's own test, or the search would go past the table.
        if (i == 0) { EXPECT_TRUE(looksLikeFirstRow(image, at)); }
        if (i > 0) { EXPECT_GE(row.start, built.rows[i - 1].end); }
        if (!compressedBefore) { EXPECT_EQ(row.start, row.storedStart); }
        if (resources[i].compressed) {
            compressedBefore = true;
            // compressedBytes pads by 16 more bytes whenever the stored length would equal the raw
            // one. A reader that tells compressed rows by differing lengths relies on this.
            EXPECT_NE(row.storedEnd - row.storedStart, data.size());
            int blocks = 0;
            EXPECT_EQ(decodeStored(image, row, blocks), data);
            EXPECT_EQ(blocks, resources[i].blocks);
        } else {
            // Plain rows are told apart by a stored end of 0.
            EXPECT_EQ(row.storedEnd, 0u);
            EXPECT_TRUE(std::equal(data.begin(), data.end(), image.begin() + row.storedStart));
        }
        // With the tables at the end, every resource's stored bytes must end before the database,
        // or before the zero-address row when there are no names.
        if (layout.tablesAtEnd) {
            const std::uint64_t storedEnd = resources[i].compressed ? row.storedEnd : row.storedStart + data.size();
            EXPECT_LE(storedEnd, layout.withNames ? built.nameDbOffset : table - 16);
        }
    }
}

TEST(SampleRom, LayoutsHoldWhatTheScansExpect) {
    // `names` is the expected count of written names. For example, missingNames 3 leaves n - 3,
    // and extraNames 2 gives n + 2.
    struct Case {
        const char* what;
        std::function<void(Layout&)> set;
        std::size_t names;
    };
    const auto resources = smallSet();
    const std::size_t n = resources.size();
    // 0x2001 is off the 16-byte grid but 1 mod 8, so the database still lies where
    // checkNothingComesFirst expects the search to find it.
    const Case cases[] = {
        {"default", [](Layout&) {}, n},
        {"no names", [](Layout& l) { l.withNames = false; }, 0},
        {"extra names", [](Layout& l) { l.extraNames = 2; }, n + 2},
        {"missing names", [](Layout& l) { l.missingNames = 3; }, n - 3},
        {"database beyond 0xF0000", [](Layout& l) { l.nameDbOffset = 0xF8000; }, n},
        {"database at 8k+1", [](Layout& l) { l.nameDbOffset = 0x2001; }, n},
        {"tables at end", [](Layout& l) { l.tablesAtEnd = true; }, n},
        {"tables at end, no names", [](Layout& l) { l.tablesAtEnd = true; l.withNames = false; }, 0},
        {"tables at end of a padded image", [](Layout& l) { l.tablesAtEnd = true; l.imageSize = 0x40000; }, n},
        {"padded image", [](Layout& l) { l.imageSize = 0x40000; }, n},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Layout layout;
        c.set(layout);
        const Built built = romgen::buildRom(resources, layout);
        EXPECT_EQ(built.names.size(), c.names);
        // Names follow resource order, so the first is the first resource's.
        if (layout.withNames) { EXPECT_EQ(built.names.front(), "boot"); }
        // Extra names are numbered from 0, so two of them end with "extra_1".
        if (layout.extraNames > 0) { EXPECT_EQ(built.names.back(), "extra_1"); }
        // Only the standard order puts the database exactly at nameDbOffset. With the tables at
        // the end it moves onto the grid after the resources, or toward the end of a padded image.
        if (layout.withNames && !layout.tablesAtEnd) { EXPECT_EQ(built.nameDbOffset, layout.nameDbOffset); }
        if (layout.imageSize != 0) {
            EXPECT_EQ(built.image.size(), layout.imageSize);
            // makePlan shifts the tables in whole 16-byte steps and keeps one spare row. The table
            // therefore ends fewer than 32 bytes before the image's end.
            if (layout.tablesAtEnd) { EXPECT_GE(built.tableOffset + 16 * (n + 1) + 32, layout.imageSize); }
        }
        checkImage(built, built.image, resources, layout);
    }
}

TEST(SampleRom, ByteOrdersRearrangeTheBigEndianImage) {
    const auto resources = smallSet();
    const Built big = romgen::buildRom(resources, Layout{});
    struct Case {
        romgen::ByteOrder order;
        Bytes firstBytes;
        std::size_t group;  // the bytes of each group of this size appear reversed
    };
    // 0x80371240 pair-swapped reads 37 80 40 12, and word-reversed reads 40 12 37 80.
    for (const auto& c : {Case{romgen::ByteOrder::pairSwapped, {0x37, 0x80, 0x40, 0x12}, 2},
                          Case{romgen::ByteOrder::wordReversed, {0x40, 0x12, 0x37, 0x80}, 4}}) {
        Layout layout;
        layout.order = c.order;
        const Built built = romgen::buildRom(resources, layout);
        EXPECT_TRUE(std::equal(c.firstBytes.begin(), c.firstBytes.end(), built.image.begin()));
        ASSERT_EQ(built.image.size(), big.image.size());
        Bytes restored = built.image;
        // Both reorders are their own inverse. The image size is a multiple of 16, so every group
        // is whole.
        for (std::size_t i = 0; i < restored.size(); i += c.group)
            std::reverse(restored.begin() + static_cast<std::ptrdiff_t>(i), restored.begin() + static_cast<std::ptrdiff_t>(i + c.group));
        EXPECT_EQ(restored, big.image);
        // Reported offsets always refer to the big-endian image, whatever the output order.
        EXPECT_EQ(built.tableOffset, big.tableOffset);
        EXPECT_EQ(built.nameDbOffset, big.nameDbOffset);
    }
}

TEST(SampleRom, RefusesWhatTheScansCouldNotReadBack) {
    const std::pair<const char*, std::function<void(std::vector<Resource>&, Layout&)>> cases[] = {
        {"compressed first resource", [](auto& r, auto&) { r[0].compressed = true; }},
        {"name with a dot", [](auto& r, auto&) { r[1].name = "field.scene"; }},
        {"name with a blank", [](auto& r, auto&) { r[1].name = "field scene"; }},
        {"empty name", [](auto& r, auto&) { r[1].name.clear(); }},
        {"name makerom", [](auto& r, auto&) { r[1].name = "makerom"; }},
        {"no blocks", [](auto& r, auto&) { r[1].blocks = 0; }},
        {"more missing names than rows", [](auto& r, auto& l) { l.missingNames = static_cast<int>(r.size()) + 1; }},
        {"negative extra names", [](auto&, auto& l) { l.extraNames = -1; }},
        {"database inside the header", [](auto&, auto& l) { l.nameDbOffset = 0x20; }},
        {"image size not a multiple of 4", [](auto&, auto& l) { l.imageSize = 0x40002; }},
    };
    // Each case changes a single thing on a fresh set, so each refusal has one cause.
    for (const auto& [what, change] : cases) {
        SCOPED_TRACE(what);
        auto resources = smallSet();
        Layout layout;
        change(resources, layout);
        EXPECT_THROW(romgen::buildRom(resources, layout), std::invalid_argument);
    }
    // Names are only checked where they are written.
    auto resources = smallSet();
    // With no names, namesToWrite returns before checkName, so a name the database could not hold
    // is accepted.
    resources[1].name = "field.scene";
    Layout layout;
    layout.withNames = false;
    EXPECT_NO_THROW(romgen::buildRom(resources, layout));
}

// The cartridge layout of decompiled games: rows at running offsets on 16-byte steps,
// one Yaz0 block per compressed file, the tables in dmadata, padding counting up.
TEST(SampleRom, DecompLayoutIsTheCartridgeLayout) {
    std::vector<Resource> resources = smallSet();
    // The decomp layout refuses compressed resources in more than one block.
    resources[2].blocks = 1;
    // dmadata goes after the plain first resource and before any compressed one. Its own three
    // bytes are never written, because buildDecompRom sizes it to the database and tables and
    // fills it with those.
    resources.insert(resources.begin() + 1, Resource{"dmadata", {1, 2, 3}});
    for (const bool withNames : {true, false}) {
        SCOPED_TRACE(withNames ? "names" : "no names");
        Layout layout;
        layout.arrangement = romgen::Arrangement::decomp;
        layout.withNames = withNames;
        // One pass also checks conversion from a word-reversed image back to big-endian.
        layout.order = withNames ? romgen::ByteOrder::wordReversed : romgen::ByteOrder::big;
        layout.bootCode = romdig::CicKind::cic6103;
        const Built built = romgen::buildRom(resources, layout);
        Bytes image = built.image;
        romdig::toBigEndian(image, withNames ? romdig::ByteOrder::wordSwapped : romdig::ByteOrder::bigEndian);
        // The contents are far below 8 MiB, so the image is padded to one 8 MiB step.
        EXPECT_EQ(image.size(), 8u << 20);
        // The checksum is written after the counting-up padding, so it covers the final bytes.
        EXPECT_EQ(romdig::storedHeaderChecksum(image), romdig::computeHeaderChecksum(image, romdig::CicKind::cic6103));

        const auto table = romdig::findLayoutTable(image);
        ASSERT_TRUE(table);
        // The reader's table starts at the header row, 16 bytes before the first resource row, and
        // so holds one row more.
        EXPECT_EQ(table->offset + 16, built.tableOffset);
        ASSERT_EQ(table->rows.size(), resources.size() + 1);
        EXPECT_EQ(wordAt(image, table->offset + 4), 0x1000u);
        const auto align16 = [](std::uint64_t v) { return (v + 15) / 16 * 16; };
        // Running offsets recomputed independently: both start at 0x1000 and move to the next
        // 16-byte step after each resource.
        std::uint64_t virt = 0x1000, stored = 0x1000;
        for (std::size_t i = 0; i < resources.size(); ++i) {
            SCOPED_TRACE(resources[i].name);
            const romgen::Row& row = built.rows[i];
            const romdig::FileTableRow& read = table->rows[i + 1];
            EXPECT_EQ(std::tie(read.start, read.end, read.storedStart, read.storedEnd),
                      std::tie(row.start, row.end, row.storedStart, row.storedEnd));
            EXPECT_EQ(row.start, virt);
            EXPECT_EQ(row.storedStart, stored);
            const auto at = image.begin() + row.storedStart;
            if (resources[i].name == "dmadata") {
                EXPECT_EQ(row.start, row.storedStart);
                // dmadata must span the leading row, all resource rows and the closing row, with
                // the database at its start.
                EXPECT_TRUE(built.tableOffset - 16 >= row.start && built.tableOffset + 16 * (resources.size() + 1) <= row.end);
                if (withNames) { EXPECT_EQ(built.nameDbOffset, row.start); }
                stored = align16(row.end);
            } else if (resources[i].compressed) {
                const Bytes block = romdig::encodeYaz0Block(resources[i].data);
                EXPECT_TRUE(std::equal(block.begin(), block.end(), at));
                // The row's stored end includes the zero padding up to the next 16-byte step, not
                // just the Yaz0 block.
                EXPECT_EQ(row.storedEnd, align16(row.storedStart + block.size()));
                EXPECT_TRUE(std::all_of(at + static_cast<std::ptrdiff_t>(block.size()), image.begin() + row.storedEnd,
                                        [](auto b) { return b == 0; }));
                // For compressed rows the next stored offset is the row's stored end itself.
                stored = row.storedEnd;
            } else {
                EXPECT_EQ(row.storedEnd, 0u);
                EXPECT_TRUE(std::equal(resources[i].data.begin(), resources[i].data.end(), at));
                stored = align16(row.storedStart + resources[i].data.size());
            }
            virt = align16(row.end);
        }
        // Padding after the last stored resource counts up: the byte at offset i is i mod 256.
        for (std::uint64_t i = stored; i < image.size(); ++i) ASSERT_EQ(image[i], i % 256) << i;
    }

    // After the insertion the order is boot, dmadata, field_scene, ovl_En_Door. Swapping entries 1
    // and 2 therefore puts a compressed file before dmadata.
    const std::pair<const char*, std::function<void(std::vector<Resource>&)>> refused[] = {
        {"no dmadata", [](auto& r) { r.erase(r.begin() + 1); }},
        {"dmadata compressed", [](auto& r) { r[1].compressed = true; }},
        {"compressed before dmadata", [](auto& r) { std::swap(r[1], r[2]); }},
        {"two blocks", [](auto& r) { r[3].blocks = 2; }},
    };
    for (const auto& [what, change] : refused) {
        SCOPED_TRACE(what);
        auto changed = resources;
        change(changed);
        Layout layout;
        layout.arrangement = romgen::Arrangement::decomp;
        EXPECT_THROW(romgen::buildRom(changed, layout), std::invalid_argument);
    }
}

TEST(SampleRom, DefaultSetIsShapedLikeAGame) {
    const auto resources = romgen::defaultResources(1);
    ASSERT_EQ(resources.size(), 1500u);
    std::size_t actors = 0, objects = 0, scenes = 0, rooms = 0, compressed = 0;
    std::set<std::string> lowerNames;
    for (const auto& r : resources) {
        SCOPED_TRACE(r.name);
        std::string lower = r.name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Names must differ even when case is ignored.
        EXPECT_TRUE(lowerNames.insert(lower).second) << "duplicate";
        compressed += r.compressed;
        const std::string_view name = r.name;
        // At least 16 bytes, so that data[8] below can always be read.
        ASSERT_GE(r.data.size(), 16u);
        const std::uint8_t first = r.data[0] == 0x18 ? r.data[8] : r.data[0];
        if (name.starts_with("ovl_")) {
            ++actors;
        } else if (name.starts_with("object_")) {
            ++objects;
        } else if (name.ends_with("_scene")) {
            ++scenes;
            EXPECT_EQ(first, 0x15);
        } else if (name.find("_room_") != std::string_view::npos) {
            ++rooms;
            EXPECT_EQ(first, 0x16);
        }
    }
    // Fixed targets for each name family, with a tolerance of 5. About half the set is compressed,
    // with a tolerance of 75.
    EXPECT_NEAR(actors, 470, 5);
    EXPECT_NEAR(objects, 380, 5);
    EXPECT_NEAR(scenes, 100, 5);
    EXPECT_NEAR(rooms, 390, 5);
    EXPECT_NEAR(compressed, 750, 75);
    // The first resource is plain, as checkInput requires of every set it builds.
    EXPECT_FALSE(resources[0].compressed);
    EXPECT_TRUE(lowerNames.count("ovl_en_door") && lowerNames.count("spot00_room_0"));

    const Built built = romgen::buildRom(resources, Layout{});
    EXPECT_GE(built.image.size(), 32u << 20);
    EXPECT_LE(built.image.size(), 64u << 20);
    EXPECT_EQ(built.rows.size(), 1500u);

    // Reproducible from the seed, different for another.
    const auto again = romgen::defaultResources(1, true, 200, 4 << 20);
    const auto same = romgen::defaultResources(1, true, 200, 4 << 20);
    const auto other = romgen::defaultResources(2, true, 200, 4 << 20);
    ASSERT_EQ(again.size(), 200u);
    for (std::size_t i = 0; i < again.size(); ++i) {
        EXPECT_EQ(again[i].name, same[i].name);
        EXPECT_EQ(again[i].data, same[i].data);
    }
    EXPECT_NE(again[100].name, other[100].name);

    // Scaled to a size, with the tables at the very end and no names: the table search then
    // walks every resource from offset 0 and must find nothing before the table.
    Layout layout;
    layout.tablesAtEnd = true;
    layout.withNames = false;
    layout.imageSize = 8 << 20;
    // With no names the search starts at 0 and reads every resource. checkNothingComesFirst would
    // throw if any resource bytes looked like a first row.
    const Built scaled = romgen::buildRom(romgen::defaultResources(3, true, 300, layout.imageSize), layout);
    EXPECT_EQ(scaled.image.size(), layout.imageSize);
    EXPECT_EQ(scaled.rows.size(), 300u);
    // 301 rows take 4816 bytes, so with the tables at the end of 8 MiB the table starts within the
    // last 0x2000 bytes.
    EXPECT_GT(scaled.tableOffset, layout.imageSize - 0x2000);
}

// A scratch folder inside the current one, removed afterwards.
struct Scratch {
    // A random name: test processes running side by side never share one.
    Scratch() : path("romgen_test_" + std::to_string(std::random_device{}())) {
        std::filesystem::create_directory(path);
    }
    // Runs when the test returns, including after a failed ASSERT, so the folder and its contents
    // go either way.
    ~Scratch() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(RomgenCli, WritesTheImageOfAManifest) {
    Scratch scratch;
    const auto manifest = scratch.path / "set.txt";
    // Each line is a name, then its contents, then an optional flag; '#' starts a comment.
    // "@5000:3" stands for 5000 seeded bytes from seed 3, and "z2" means compressed in two blocks.
    std::ofstream(manifest) << "# name contents flag\n"
                               "boot 00112233\n"
                               "\n"
                               "field_scene 1500000000001302 z\n"
                               "ovl_En_Door @5000:3 z2   # seeded contents in two blocks\n";
    const auto out = scratch.path / "game.v64";
    std::ostringstream printed, errors;
    // "--order=v64" selects the pair-swapped order, as the layout built below shows.
    ASSERT_EQ(romgen::runRomgen({out.string(), "--manifest", manifest.string(), "--order=v64", "--extra-names", "1",
                                 "--print-layout"},
                                printed, errors),
              0)
        << errors.str();

    std::ifstream in(manifest);
    // The manifest is read again and built with the same layout, so the written file must match
    // byte for byte.
    const auto resources = romgen::readManifest(in);
    ASSERT_EQ(resources.size(), 3u);
    EXPECT_EQ(resources[1].data, (Bytes{0x15, 0, 0, 0, 0, 0, 0x13, 0x02}));
    EXPECT_EQ(resources[2].data, romgen::sampleContents(3, 5000));
    EXPECT_EQ(resources[2].blocks, 2);
    Layout layout;
    layout.order = romgen::ByteOrder::pairSwapped;
    layout.extraNames = 1;
    const Built built = romgen::buildRom(resources, layout);
    EXPECT_EQ(readFile(out), built.image);

    const std::string lines = printed.str();
    EXPECT_NE(lines.find("name_db_offset 0x00001000\n"), std::string::npos) << lines;
    char tableLine[64];
    // "names 4" counts the three resources plus the single extra name.
    std::snprintf(tableLine, sizeof tableLine, "table_offset 0x%08x\nrows 3\nnames 4\n", built.tableOffset);
    EXPECT_NE(lines.find(tableLine), std::string::npos) << lines;
    char rowLine[96];
    const auto& row = built.rows[2];
    // Each printed row is its index, its four words as 8-digit hex, and its name.
    std::snprintf(rowLine, sizeof rowLine, "2 %08x %08x %08x %08x ovl_En_Door\n", row.start, row.end, row.storedStart,
                  row.storedEnd);
    EXPECT_NE(lines.find(rowLine), std::string::npos) << lines;
}

// The default set has files in several blocks; the decomp layout takes each as one.
TEST(RomgenCli, DecompLayoutStoresTheDefaultSetInSingleBlocks) {
    Scratch scratch;
    const auto out = scratch.path / "game.z64";
    const auto severalBlocks = [](const Resource& r) { return r.blocks > 1; };
    std::uint64_t seed = 1;
    std::vector<Resource> resources;
    // Looks for a seed whose set has a file in several blocks, so the test shows the decomp build
    // reducing such files to one block.
    for (; seed < 100; ++seed) {
        resources = romgen::defaultResources(seed, true, 300, 3u << 20);
        if (std::any_of(resources.begin(), resources.end(), severalBlocks)) break;
    }
    ASSERT_TRUE(std::any_of(resources.begin(), resources.end(), severalBlocks));
    std::ostringstream printed, errors;
    ASSERT_EQ(romgen::runRomgen({out.string(), "--layout", "decomp", "--seed", std::to_string(seed), "--count", "300",
                                 "--size-mb", "3"},
                                printed, errors),
              0)
        << errors.str();
    // buildRom refuses blocks other than 1 in the decomp layout, so the set is made single-block
    // before the comparison build.
    for (auto& r : resources) r.blocks = 1;
    Layout layout;
    layout.arrangement = romgen::Arrangement::decomp;
    EXPECT_EQ(readFile(out), romgen::buildRom(resources, layout).image);
}

TEST(RomgenCli, BadOptionsAndManifestsGiveStatus2) {
    Scratch scratch;
    const auto manifestWith = [&](const std::string& text) {
        const auto path = scratch.path / "m.txt";
        std::ofstream(path) << text;
        return path.string();
    };
    const auto out = (scratch.path / "x.z64").string();
    const std::vector<std::vector<std::string>> cases = {
        {},
        {out, "other"},
        {out, "--seed"},
        {out, "--seed", "12x"},
        {out, "--count", "0"},
        {out, "--size-mb", "2048"},
        {out, "--db-offset", "3f"},
        {out, "--db-offset", "0xg0"},
        {out, "--order", "z64"},
        {out, "--no-names=yes"},
        {out, "--frobnicate"},
        {out, "-x"},
        {out, "--no-names", "--missing-names", "1"},
        {out, "--layout", "flat"},
        {out, "--layout", "decomp", "--db-offset", "2000"},
        {out, "--layout", "decomp", "--tables-at-end"},
        {out, "--manifest", (scratch.path / "absent.txt").string()},
        {out, "--manifest", manifestWith("boot 00\n"), "--count", "5"},
        {out, "--manifest", manifestWith("boot\n")},
        {out, "--manifest", manifestWith("boot 001\n")},
        {out, "--manifest", manifestWith("boot 00zz\n")},
        {out, "--manifest", manifestWith("boot @12:x\n")},
        {out, "--manifest", manifestWith("boot 00\nnext 00 q\n")},
        {out, "--manifest", manifestWith("boot 00\nnext 00 z0\n")},
        {out, "--manifest", manifestWith("boot 00\nnext 00 z extra\n")},
        {out, "--manifest", manifestWith("boot 00 z\n")},         // first row compressed
        {out, "--manifest", manifestWith("boot 00\nbad-name 00\n")},  // '-' is no name character
    };
    for (const auto& args : cases) {
        std::string joined;
        for (const auto& a : args) joined += a + ' ';
        SCOPED_TRACE(joined);
        std::ostringstream printed, errors;
        // Every refused option or manifest gives status 2 and writes no file.
        EXPECT_EQ(romgen::runRomgen(args, printed, errors), 2);
        // Each error message starts with the "romgen: " prefix.
        EXPECT_EQ(errors.str().rfind("romgen: ", 0), 0u) << errors.str();
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    std::ostringstream printed, errors;
    EXPECT_EQ(romgen::runRomgen({"--help"}, printed, errors), 0);
    EXPECT_EQ(printed.str(), romgen::usageText);
    // A file that cannot be written gives status 1, not the 2 used for bad input.
    EXPECT_EQ(romgen::runRomgen({(scratch.path / "no" / "dir.z64").string(), "--count", "3", "--size-mb", "1"}, printed,
                                errors),
              1);
}

TEST(RomgenManifest, NamesTheLineAtFault) {
    std::istringstream in("boot 00\n# comment\n\nnext 0g\n");
    try {
        romgen::readManifest(in);
        FAIL() << "no error";
    } catch (const romgen::ManifestError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("line 4: ", 0), 0u) << e.what();
    }
}

}  // namespace
