// Builds sample ROM images: a name database, a file table the scans find, and the
// resources' bytes, plain or Yaz0-compressed, in any of the three byte orders.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "checksum.h"

namespace romgen {

enum class ByteOrder { big, pairSwapped, wordReversed };

// standard: tables first, resources after them at offsets of their own, filler between.
// decomp: the cartridge layout of decompiled games (see buildRom).
enum class Arrangement { standard, decomp };

struct Resource {
    std::string name;                 // database name; characters '0'..'~' only
    std::vector<std::uint8_t> data;   // the resource's own (decoded) bytes
    bool compressed = false;          // stored as Yaz0
    int blocks = 1;                   // compressed only: Yaz0 blocks, with filler bytes between them
};

struct Layout {
    Arrangement arrangement = Arrangement::standard;
    bool withNames = true;            // write the name database at all
    int extraNames = 0;               // names beyond the last row ("extra_0", "extra_1", ...)
    int missingNames = 0;             // leave out the names of the last rows
    std::uint32_t nameDbOffset = 0x1000;  // where "makerom" starts (may lie beyond 0xF0000)
    bool tablesAtEnd = false;         // put the database and the file table after the resources
    ByteOrder order = ByteOrder::big;
    std::uint32_t imageSize = 0;      // pad the image with filler to this many bytes (a multiple of 4;
                                      // 0: no padding); with tablesAtEnd the tables end the padded image
    // A boot code of this kind (seeded bytes of its CRC-32) and the header checksum it
    // verifies; without one, filler and a stand-in checksum.
    std::optional<romdig::CicKind> bootCode;
};

struct Row {
    std::uint32_t start, end, storedStart, storedEnd;  // the four words as written
};

struct Built {
    std::vector<std::uint8_t> image;  // in the requested byte order
    std::uint32_t nameDbOffset = 0;   // offset of "makerom"
    std::uint32_t tableOffset = 0;    // offset of the first row the scans read
    std::vector<Row> rows;            // the rows after the leading zero-address row
    std::vector<std::string> names;   // the names as written, "makerom" excluded
};

// Throws std::invalid_argument for input the scans could not read back as given (a first
// resource that is compressed, names outside '0'..'~' or equal to "makerom", bad counts or
// offsets) and std::runtime_error when resource bytes would be found before the tables.
//
// The decomp arrangement lays the image out as decompilation projects build a retail
// one: the header row [0, 0x1000), then every resource at a running offset that moves
// on to the next 16-byte step after each (zeros between), a compressed one as a single
// Yaz0 block whose row ends on that step; the image padded to a multiple of 8 MiB with
// the byte at offset i being i mod 256. Virtual addresses run the same way over the
// resources' own sizes. The plain resource named "dmadata" holds the name database and,
// on the next 16-byte step, the file table (header row first); no resource before it may
// be compressed. nameDbOffset, tablesAtEnd and imageSize do not apply.
Built buildRom(const std::vector<Resource>& resources, const Layout& layout);

// About 1,500 resources named like a real game's, half of them compressed,
// 32 to 64 MB in all, reproducible from the seed.
std::vector<Resource> defaultResources(std::uint64_t seed, bool compress = true);

inline constexpr std::size_t defaultCount = 1500;
inline constexpr std::uint64_t defaultImageBytes = 48ull << 20;

// The same kind of set with `count` resources, sized so that the built image comes to
// about `imageBytes` (a little less, so that Layout::imageSize can pad it to the size).
std::vector<Resource> defaultResources(std::uint64_t seed, bool compress, std::size_t count,
                                       std::uint64_t imageBytes);

// Seeded contents: mixed text-like, table-like, random and run data.
std::vector<std::uint8_t> sampleContents(std::uint64_t seed, std::size_t size);

}  // namespace romgen
