/*
 * Checks how name-table entries become file names, how rows fall back to their address, and how
 * the table file gets its name and its record bytes. Each case goes through one function, and a
 * failure is tagged with its input.
 */
#include "naming.h"

#include <gtest/gtest.h>

#include <sstream>

#include "discovery.h"
#include "tablefile.h"

namespace romdig {
namespace {

TEST(Naming, PatternRules) {
    // Per these cases, text after "ovl_" wins over "object_", text before "_scene" wins over a
    // room number, "_room_N" keeps N after an underscore, the prefixes are case-sensitive, and an
    // empty stem still gets its extension.
    const std::pair<const char*, const char*> cases[] = {
        {"ovl_Door", "Door.zactor"},
        {"x_ovl_Door", "Door.zactor"},
        {"object_ovl_Box", "Box.zactor"},
        {"object_Box", "Box.zobj"},
        {"field_scene", "field.zscene"},
        {"field_scene_a", "field.zscene"},
        {"field_room_12", "field_12.zmap"},
        {"field_room", "field.zmap"},
        {"cave_room_1_scene", "cave_room_1.zscene"},
        {"misc", "misc.zdata"},
        {"ovl_", ".zactor"},
        {"object_", ".zobj"},
        {"_scene", ".zscene"},
        {"_room", ".zmap"},
        {"OVL_Door", "OVL_Door.zdata"},
    };
    for (const auto& [entry, expected] : cases) EXPECT_EQ(resourceFileName(entry), expected) << entry;
}

TEST(Naming, RowsWithoutANameGoByAddress) {
    const std::vector<std::string> names = {"ovl_A"};
    std::ostringstream out;
    // Row 1 lies past the one-name list, so its address is written as eight lowercase hex digits.
    EXPECT_EQ(rowFileName({names, true}, 0, 0x1A2B0, out), "A.zactor");
    EXPECT_EQ(rowFileName({names, true}, 1, 0x1A2B0, out), "0001a2b0");
    EXPECT_EQ(rowFileName({names, false}, 0, 0x1A2B0, out), "0001a2b0");  // names not in use
    // None of the fallbacks prints anything.
    EXPECT_EQ(out.str(), "");
}

TEST(TableFile, NameBesideTheImage) {
    const std::pair<const char*, const char*> cases[] = {
        {"game.z64", "game.db"},   {"x.y.rom", "x.y.db"},       {".z64", ".db"},
        {"game", "game.db"},       {"dir.v2/game", "dir.v2/game.db"}, {"../game", "../game.db"},
        {"roms/game.n64", "roms/game.db"},
    };
    // Only the last dot of the file's own name starts an extension: dots in folder names stay, and
    // a name with no dot just gains ".db".
    for (const auto& [image, table] : cases) EXPECT_EQ(tableFileName(image), table) << image;
    const std::string longName = std::string(300, 'a') + ".z64";
    // A 300-character stem is kept whole.
    EXPECT_EQ(tableFileName(longName), std::string(300, 'a') + ".db");
}

TEST(TableFile, RecordBytes) {
    FileTable table;
    table.colRawAddress = {0x100, 0x200};
    table.colRawLength = {0x20, 0x10};
    table.colRealAddress = {0x100, 0x1FF};
    table.colRealLength = {0x40, 0x10};
    const std::vector<std::uint8_t> named = {0x61, 0x62, 0xFF, 0, 0, 1, 0, 0, 0, 0, 0x20, 0, 0, 1, 0, 0, 0, 0, 0x40};
    const std::vector<std::uint8_t> unnamed = {0, 0, 1, 0, 0xFF, 0, 0, 1, 0, 0, 0, 0, 0x20, 0, 0, 1, 0, 0, 0, 0, 0x40};
    const std::vector<std::uint8_t> second = {0, 0, 1, 0xFF, 0xFF, 0, 0, 2, 0, 0, 0, 0, 0x10, 0, 0, 1, 0xFF, 0, 0, 0, 0x10};
    auto join = [](std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<std::string> one = {"ab"};
    const std::vector<std::string> three = {"ab", "cd", "ef"};
    const std::vector<std::string> none;
    // Row 1 finds no name in a one-name list, so its record is the same as when no names are used.
    EXPECT_EQ(tableFileBytes({one, true}, table), join(named, second));             // fewer names than rows
    // Surplus names add nothing: two named records of 19 bytes each.
    EXPECT_EQ(tableFileBytes({three, true}, table).size(), 19u + 19u);              // surplus names unused
    EXPECT_EQ(tableFileBytes({none, true}, table), join(unnamed, second));
    EXPECT_EQ(tableFileBytes({three, false}, table), join(unnamed, second));        // names not in use
}

}  // namespace
}  // namespace romdig
