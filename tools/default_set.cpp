// The default resource set: names, sizes and kinds shaped like a real game's.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string_view>
#include <unordered_set>

#include "sample_rom.h"
#include "seeded_random.h"

namespace romgen {
namespace {

// Shares of a 1,500-resource set; the rest are plain names.
constexpr std::size_t shareBase = 1500, actorShare = 470, objectShare = 380, sceneShare = 100, roomShare = 390;

// Compressed size over raw size that the encoder reaches on sampleContents, used to
// size the set for a wanted image size.
constexpr double expectedRatio = 0.45;

// A named resource with its raw size in bytes; a size of 0 is computed from the resource count
// instead.
struct Head {
    std::string_view name;
    std::uint32_t size;
};

// The first resources of a real game, in order, with sizes of the right magnitude.
constexpr std::array<Head, 24> headResources = {{{"boot", 100'000},
                                                 {"dmadata", 0},  // the file table itself: sized by the count
                                                 {"Audiobank", 200'000},
                                                 {"Audioseq", 350'000},
                                                 {"Audiotable", 4'200'000},
                                                 {"link_animetion", 2'300'000},
                                                 {"icon_item_static", 900'000},
                                                 {"icon_item_24_static", 60'000},
                                                 {"icon_item_field_static", 80'000},
                                                 {"icon_item_dungeon_static", 12'000},
                                                 {"icon_item_gameover_static", 12'000},
                                                 {"icon_item_nes_static", 50'000},
                                                 {"item_name_static", 100'000},
                                                 {"map_name_static", 100'000},
                                                 {"do_action_static", 25'000},
                                                 {"message_static", 250'000},
                                                 {"message_texture_static", 16'000},
                                                 {"nes_font_static", 16'000},
                                                 {"nes_message_data_static", 100'000},
                                                 {"staff_message_data_static", 5'000},
                                                 {"map_grand_static", 80'000},
                                                 {"map_i_static", 150'000},
                                                 {"map_48x85_static", 220'000},
                                                 {"code", 1'100'000}}};
// Head items with an index below this get mayCompress false, so the first six never compress
// whatever the compress flag says.
constexpr std::size_t alwaysPlain = 6;  // boot to link_animetion are stored plain in a real game

constexpr std::array<Head, 4> keepResources = {{{"gameplay_keep", 350'000},
                                                {"gameplay_field_keep", 60'000},
                                                {"gameplay_dangeon_keep", 70'000},
                                                {"gameplay_object_exchange_static", 60'000}}};

// Names tried for the first actors in turn; a name already claimed falls back to a generated one,
// as do the object and scene lists below.
constexpr std::array<std::string_view, 10> fixedActors = {
    "ovl_title",       "ovl_select",        "ovl_opening", "ovl_file_choose", "ovl_kaleido_scope",
    "ovl_player_actor", "ovl_map_mark_data", "ovl_En_Test", "ovl_Arms_Hook",   "ovl_En_Door"};
constexpr std::array<std::string_view, 6> fixedObjects = {"object_link_boy", "object_link_child", "object_gi_key",
                                                          "object_box",      "object_bdoor",      "object_fish"};
constexpr std::array<std::string_view, 14> fixedScenes = {
    "ydan",      "ddan",  "bdan",     "Bmori1",      "HIDAN",      "MIZUsin",   "jyasinzou",
    "HAKAdan",   "ganon", "men",      "ice_doukutu", "gerudoway",  "ganontika", "kokiri_home"};

// One entry of the set before sizes are scaled; mayCompress gates the later random choice of
// compression.
struct Item {
    std::string name;
    double size;  // before scaling
    bool mayCompress;
};

// Every name drawn takes values from the shared SeededRandom, so the whole set depends on the
// order in which names are asked for; taken_ holds every claimed name in lowercase.
class Namer {
public:
    explicit Namer(SeededRandom& random) : random_(random) {}

    // A word of `low` to `high` syllables, lowercase.
    std::string word(std::size_t low, std::size_t high) {
        static constexpr std::string_view consonants = "kstnhmyrgzdbp";
        static constexpr std::string_view vowels = "aiueo";
        std::string w;
        const std::size_t syllables = random_.between(low, high);
        // Each syllable adds one vowel, so a word has at least as many letters as syllables; the
        // consonant is skipped when chance(15) holds, and an n follows when chance(10) holds.
        for (std::size_t s = 0; s < syllables; ++s) {
            if (!random_.chance(15)) w += consonants[random_.below(consonants.size())];
            w += vowels[random_.below(vowels.size())];
            if (random_.chance(10)) w += 'n';
        }
        return w;
    }

    std::string capitalized(std::size_t low, std::size_t high) {
        std::string w = word(low, high);
        // Indexing w[0] needs at least one syllable; every caller passes a low of 1.
        w[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
        return w;
    }

    // Unique without regard to case, so exported files never clash on any file system.
    bool claim(const std::string& name) {
        std::string key = name;
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // insert's second member is false for a name already taken in any case, so "Bmori1" is
        // refused after "bmori1".
        return taken_.insert(key).second;
    }

    // `make` until the name is new; a numbered form settles it if the words run out.
    template <class Make>
    std::string unique(Make make) {
        // Fifty fresh draws come first; after that a growing number is appended, and since the
        // taken set is finite some n is eventually free.
        for (int attempt = 0; attempt < 50; ++attempt) {
            std::string name = make();
            if (claim(name)) return name;
        }
        for (std::size_t n = 2;; ++n) {
            std::string name = make() + std::to_string(n);
            if (claim(name)) return name;
        }
    }

    std::string actor() {
        // En fills four of the twelve slots and Bg two, so those kinds come up more often.
        static constexpr std::array<std::string_view, 12> kinds = {"En",   "En",   "En",  "En",  "Bg",    "Bg",
                                                                  "Obj",  "Demo", "Boss", "Item", "Door", "Effect_Ss"};
        return unique([&] {
            const std::string_view kind = kinds[random_.below(kinds.size())];
            std::string name = "ovl_" + std::string(kind) + "_" + capitalized(1, 4);
            if (kind == "Bg" && random_.chance(60)) {
                name += '_';  // not "_" + ...: GCC 12 warns falsely about that for 32-bit Windows
                name += capitalized(1, 3);
            }
            return name;
        });
    }

    std::string object() {
        return unique([&] {
            // Of ten equally likely styles, six give one word, two give two words, one gives a gi_
            // name and one gives a trailing number.
            const std::uint64_t style = random_.below(10);
            if (style < 6) return "object_" + word(1, 4);
            if (style < 8) return "object_" + word(1, 3) + "_" + word(1, 3);
            if (style < 9) return "object_gi_" + word(1, 3);
            return "object_" + word(1, 3) + std::to_string(random_.between(1, 3));
        });
    }

    std::string sceneStem() {
        return unique([&] {
            // Of ten styles, five keep the word, two upper-case it, two capitalize a new word and
            // add a number, and one joins two words.
            const std::uint64_t style = random_.below(10);
            std::string w = word(1, 4);
            if (style < 5) return w;
            if (style < 7) {
                for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                return w;
            }
            if (style < 9) return capitalized(1, 3) + std::to_string(random_.between(1, 9));
            return w + "_" + word(1, 3);
        });
    }

    std::string plain(std::size_t index) {
        // The first 57 get numbered names padded to two digits: index 0 gives g_pn_01 and index 56
        // gives g_pn_57. The lambda repeats the same name, so a taken one reaches the numbered
        // fallback after fifty tries.
        if (index < 57) {
            std::string number = std::to_string(index + 1);
            return unique([&] { return "g_pn_" + std::string(number.size() < 2 ? "0" : "") + number; });
        }
        return unique([&] {
            const std::uint64_t style = random_.below(4);
            if (style == 0) return "vr_" + word(1, 3) + "_static";
            if (style == 1) return "vr_" + word(1, 3) + "_pal_static";
            if (style == 2) return "elf_message_" + word(1, 3);
            return word(2, 4) + "_static";
        });
    }

private:
    SeededRandom& random_;
    std::unordered_set<std::string> taken_;
};

double logUniform(SeededRandom& random, double low, double high) {
    // Spreads values evenly on a log scale, assuming unit lies in [0, 1): unit 0.5 with low 8e3
    // and high 40e3 gives 8e3 times the square root of 5, about 17,900.
    return low * std::exp(random.unit() * std::log(high / low));
}

// Scene and room files begin with their first header command: 15 00 for a scene, 16 00
// for a room, or 18 00 (alternate headers) with that command at bytes 8 and 9.
void writeHeaderCommands(std::vector<std::uint8_t>& data, std::uint8_t command, bool alternate) {
    // With alternate set, the 18 00 prefix takes the first eight bytes; only as many bytes as data
    // holds are overwritten.
    std::vector<std::uint8_t> head;
    if (alternate) head = {0x18, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00};
    head.insert(head.end(), {command, 0x00, 0x00, 0x00, 0x00, 0x00, 0x13, 0x02});
    std::copy_n(head.begin(), std::min(head.size(), data.size()), data.begin());
}

}  // namespace

std::vector<Resource> defaultResources(std::uint64_t seed, bool compress) {
    return defaultResources(seed, compress, defaultCount, defaultImageBytes);
}

std::vector<Resource> defaultResources(std::uint64_t seed, bool compress, std::size_t count,
                                       std::uint64_t imageBytes) {
    // Names and sizes draw from mixSeed(seed, 1), while each item's contents are seeded separately
    // by its index below.
    SeededRandom random(mixSeed(seed, 1));
    Namer namer(random);

    // Integer shares of count, rounded down: 1500 gives 470 actors, 380 objects, 100 scenes, 390
    // rooms and 160 plain; 15 gives 4, 3, 1, 3 and 4. There are no rooms without scenes.
    const std::size_t actors = count * actorShare / shareBase;
    const std::size_t objects = count * objectShare / shareBase;
    const std::size_t scenes = count * sceneShare / shareBase;
    const std::size_t rooms = scenes > 0 ? count * roomShare / shareBase : 0;
    const std::size_t plains = count - actors - objects - scenes - rooms;  // at least one: boot

    // Plain names in order: the head, the keep files after the actors, the rest split
    // between the place after the objects and the end.
    std::vector<Item> head, keeps, middle, tail;
    for (std::size_t i = 0; i < plains; ++i) {
        if (i < headResources.size()) {
            const auto& h = headResources[i];
            namer.claim(std::string(h.name));
            // The size-0 head entry gets 16 bytes per resource plus two, e.g. 24,032 for a count
            // of 1500.
            const double size = h.size != 0 ? h.size : 16.0 * static_cast<double>(count + 2);
            head.push_back({std::string(h.name), size, i >= alwaysPlain});
        } else if (i < headResources.size() + keepResources.size()) {
            const auto& k = keepResources[i - headResources.size()];
            namer.claim(std::string(k.name));
            keeps.push_back({std::string(k.name), static_cast<double>(k.size), true});
        } else {
            const std::size_t index = i - headResources.size() - keepResources.size();
            // The first 57 generated plain names are small and the rest larger; chance(75) sends
            // each one to the middle group, after the objects, and otherwise to the end.
            const double size = index < 57 ? logUniform(random, 8e3, 40e3) : logUniform(random, 10e3, 250e3);
            (random.chance(75) ? middle : tail).push_back({namer.plain(index), size, true});
        }
    }

    std::vector<Item> items(head.begin(), head.end());
    for (std::size_t i = 0; i < actors; ++i) {
        // The && calls claim only for the first fixed names; if claim refuses one, a generated
        // actor takes its place.
        std::string name = i < fixedActors.size() && namer.claim(std::string(fixedActors[i])) ? std::string(fixedActors[i])
                                                                                              : namer.actor();
        items.push_back({std::move(name), logUniform(random, 1.5e3, 40e3), true});
    }
    items.insert(items.end(), keeps.begin(), keeps.end());
    for (std::size_t i = 0; i < objects; ++i) {
        std::string name = i < fixedObjects.size() && namer.claim(std::string(fixedObjects[i]))
                               ? std::string(fixedObjects[i])
                               : namer.object();
        items.push_back({std::move(name), logUniform(random, 2e3, 300e3), true});
    }
    items.insert(items.end(), middle.begin(), middle.end());

    // Every scene gets a room; dungeons (heavier weights) get most of the others.
    std::vector<std::size_t> roomCount(scenes, rooms >= scenes ? 1 : 0);
    std::vector<double> cumulative(scenes);
    double totalWeight = 0;
    // Weights of (6u + 0.2)^2.5 range from about 0.018 to 95.7, so a few scenes draw most of the
    // extra rooms; cumulative holds their running sums.
    for (auto& c : cumulative) c = (totalWeight += std::pow(random.unit() * 6 + 0.2, 2.5));
    // left starts at rooms minus scenes when each scene already has one room; otherwise every room
    // goes by weight and no scene is sure of one.
    for (std::size_t left = rooms - (rooms >= scenes ? scenes : 0); left > 0; --left) {
        // upper_bound picks the first scene whose running sum exceeds the draw, giving chances in
        // proportion to weight; the min guards a draw equal to the total.
        const auto hit = std::upper_bound(cumulative.begin(), cumulative.end(), random.unit() * totalWeight);
        ++roomCount[std::min<std::size_t>(static_cast<std::size_t>(hit - cumulative.begin()), scenes - 1)];
    }
    std::vector<std::size_t> sceneStart;  // index of each scene's item, for the type codes below
    for (std::size_t s = 0; s < scenes; ++s) {
        std::string stem;
        // Scenes 0 to 9 become spot00 to spot09 and 10 to 20 become spot10 to spot20, the next
        // fourteen take the fixed names, then stems are generated; a stem already claimed also
        // falls back.
        if (s < 21)
            stem = std::string(s < 10 ? "spot0" : "spot") + std::to_string(s);
        else if (s - 21 < fixedScenes.size())
            stem = std::string(fixedScenes[s - 21]);
        if (stem.empty() || !namer.claim(stem)) stem = namer.sceneStem();
        // Recorded so that the loop below can tell scene items from others by index rather than by
        // name.
        sceneStart.push_back(items.size());
        items.push_back({stem + "_scene", logUniform(random, 8e3, 150e3), true});
        for (std::size_t r = 0; r < roomCount[s]; ++r)
            items.push_back({stem + "_room_" + std::to_string(r), logUniform(random, 10e3, 250e3), true});
    }
    items.insert(items.end(), tail.begin(), tail.end());

    // About half compressed; then scale the sizes so the image comes to the wanted size.
    std::vector<bool> compressed(items.size());
    double estimate = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Head items compress when chance(40) holds and the rest when chance(50) holds, and only
        // when compress is set and mayCompress allows it.
        compressed[i] = compress && items[i].mayCompress && random.chance(i < headResources.size() ? 40 : 50);
        estimate += items[i].size * (compressed[i] ? expectedRatio : 1.0) + 8;  // 8: average alignment gap
    }
    // Example: 100 items and imageBytes of 1,000,000 give an overhead of 4,096 + 6,400 = 10,496
    // and a budget of 969,504; the budget never goes below zero, and an estimate of zero keeps
    // scale at 1.
    const double overhead = 0x1000 + 64.0 * static_cast<double>(items.size());  // header, names, rows
    const double budget = std::max(0.0, static_cast<double>(imageBytes) * 0.98 - overhead);
    const double scale = estimate > 0 ? budget / estimate : 1.0;

    std::vector<Resource> resources;
    resources.reserve(items.size());
    std::size_t nextScene = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        Resource r;
        r.name = std::move(items[i].name);
        // Rounds to the nearest multiple of 16: a scaled 1,000.3 is 62.52 sixteens, which rounds
        // to 63, so 1,008 bytes; anything under 8 becomes 0 and then takes the 16-byte minimum.
        const auto size = static_cast<std::size_t>(std::llround(items[i].size * scale / 16)) * 16;
        r.data = sampleContents(mixSeed(seed, 1000 + i), std::max<std::size_t>(size, 16));
        r.compressed = compressed[i];
        // A compressed item is split into random.between(2, 3) blocks only when chance(1) holds.
        if (r.compressed && random.chance(1)) r.blocks = static_cast<int>(random.between(2, 3));
        // sceneStart is ascending and each index is visited once, so comparing only the next entry
        // finds every scene; rooms are found by their names instead.
        const bool isScene = nextScene < sceneStart.size() && sceneStart[nextScene] == i;
        if (isScene) ++nextScene;
        const bool isRoom = !isScene && r.name.find("_room_") != std::string::npos;
        // Scenes get command 0x15 and rooms get 0x16, and chance(20) puts the alternate-header
        // prefix in front.
        if (isScene || isRoom) writeHeaderCommands(r.data, isScene ? 0x15 : 0x16, random.chance(20));
        resources.push_back(std::move(r));
    }
    return resources;
}

}  // namespace romgen
