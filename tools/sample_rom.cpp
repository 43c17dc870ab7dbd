// Lays out and writes a sample image: header, name database, file table, resources.
//
// Normal layout:  header | filler | database | filler | zero-address row, rows, zero row | resources
// Tables at end:  header | filler | resources | filler | database | filler | rows as above | filler
//
// The image is assembled in big-endian order and converted to the requested order last.
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "crc_forge.h"
#include "sample_rom.h"
#include "stored_bytes.h"

namespace romgen {
namespace {

constexpr std::uint64_t headerSize = 0x40;
constexpr std::uint64_t bootEnd = 0x1000;          // header and boot code; where resources start at the earliest
constexpr std::uint64_t maxImageSize = 0x7FFFFFFC;  // images of 2 GiB and more are refused by the reader
constexpr std::size_t maxNameCount = 1u << 20;
constexpr std::string_view dbMagic = "makerom";

std::uint64_t align16(std::uint64_t value) { return (value + 15) & ~std::uint64_t{15}; }

// The first offset at or after `value` on the 16-byte grid through `gridBase`.
std::uint64_t onGrid(std::uint64_t value, std::uint64_t gridBase) {
    return value + ((gridBase % 16) + 16 - (value % 16)) % 16;
}

void putWord(std::vector<std::uint8_t>& image, std::uint64_t at, std::uint32_t value) {
    for (int k = 0; k < 4; ++k) image[at + static_cast<std::uint64_t>(k)] = static_cast<std::uint8_t>(value >> (24 - 8 * k));
}

std::uint32_t wordAt(const std::vector<std::uint8_t>& image, std::uint64_t at) {
    return (std::uint32_t{image[at]} << 24) | (std::uint32_t{image[at + 1]} << 16) | (std::uint32_t{image[at + 2]} << 8) |
           std::uint32_t{image[at + 3]};
}

void checkName(const std::string& name) {
    if (name.empty()) throw std::invalid_argument("a written name is empty; the scan would skip it");
    if (name == dbMagic) throw std::invalid_argument("a resource may not be named \"makerom\"; the scan drops that name");
    for (char c : name) {
        if (static_cast<unsigned char>(c) < 0x30 || static_cast<unsigned char>(c) > 0x7E)
            throw std::invalid_argument("name \"" + name + "\" has a character outside '0'..'~'");
    }
}

std::vector<std::string> namesToWrite(const std::vector<Resource>& resources, const Layout& layout) {
    if (!layout.withNames) return {};
    if (layout.missingNames < 0 || static_cast<std::size_t>(layout.missingNames) > resources.size())
        throw std::invalid_argument("missing names must lie between 0 and the number of resources");
    if (layout.extraNames < 0 || static_cast<std::size_t>(layout.extraNames) > maxNameCount)
        throw std::invalid_argument("extra names must lie between 0 and 1048576");
    std::vector<std::string> names;
    for (std::size_t i = 0; i + static_cast<std::size_t>(layout.missingNames) < resources.size(); ++i)
        names.push_back(resources[i].name);
    for (int i = 0; i < layout.extraNames; ++i) names.push_back("extra_" + std::to_string(i));
    for (const auto& name : names) checkName(name);
    return names;
}

void checkInput(const std::vector<Resource>& resources, const Layout& layout) {
    if (layout.nameDbOffset < headerSize) throw std::invalid_argument("the name database must start after the 0x40-byte header");
    if (layout.bootCode && layout.withNames && layout.nameDbOffset < bootEnd)
        throw std::invalid_argument("with a boot code the name database must start at 0x1000 or later");
    if (layout.imageSize % 4 != 0) throw std::invalid_argument("the image size must be a multiple of 4");
    if (!resources.empty() && resources.front().compressed)
        throw std::invalid_argument("the first resource must be stored plain: the table search starts at a plain row");
    if (resources.size() > maxNameCount) throw std::invalid_argument("too many resources (at most 1048576)");
    for (const auto& r : resources) {
        if (r.compressed && (r.blocks < 1 || r.blocks > 4096))
            throw std::invalid_argument("resource \"" + r.name + "\": blocks must lie between 1 and 4096");
        if (r.data.size() > maxImageSize) throw std::invalid_argument("resource \"" + r.name + "\" is too large");
    }
}

// Where everything goes, in big-endian image offsets.
struct Plan {
    std::uint64_t dbOffset = 0, dbEnd = 0, tableOffset = 0, tableEnd = 0, size = 0;
    std::vector<std::uint64_t> storedAt, virtualAt, storedLength;
};

// Database and table from `dbOffset` on; the table sits on the grid the search walks.
void placeTables(Plan& plan, std::uint64_t dbOffset, std::uint64_t dbBytes, bool withNames, std::size_t rows) {
    plan.dbOffset = dbOffset;
    plan.dbEnd = dbOffset + dbBytes;
    const std::uint64_t zeroRow = onGrid(plan.dbEnd, withNames ? dbOffset : 0);
    plan.tableOffset = zeroRow + 16;
    plan.tableEnd = plan.tableOffset + 16 * (rows + 1);  // the rows and the closing zero row
}

// Resources one after the other on 16-byte boundaries; returns the end of the last one.
std::uint64_t placeResources(Plan& plan, const std::vector<Resource>& resources, std::uint64_t from) {
    std::uint64_t stored = from, virt = from, end = from;
    for (std::size_t i = 0; i < resources.size(); ++i) {
        plan.storedAt[i] = stored;
        plan.virtualAt[i] = virt;
        end = stored + plan.storedLength[i];
        stored = align16(end);
        virt = align16(virt + resources[i].data.size());
    }
    return end;
}

Plan makePlan(const std::vector<Resource>& resources, const Layout& layout, std::uint64_t dbBytes,
              std::vector<std::uint64_t> storedLength) {
    Plan plan;
    plan.storedLength = std::move(storedLength);
    const std::size_t n = resources.size();
    plan.storedAt.resize(n);
    plan.virtualAt.resize(n);
    std::uint64_t contentEnd = 0;
    if (!layout.tablesAtEnd) {
        placeTables(plan, layout.nameDbOffset, dbBytes, layout.withNames, n);
        contentEnd = placeResources(plan, resources, align16(plan.tableEnd));
    } else {
        const std::uint64_t resourcesEnd = placeResources(plan, resources, bootEnd);
        const std::uint64_t wanted = layout.nameDbOffset;
        placeTables(plan, onGrid(std::max(resourcesEnd, wanted), wanted), dbBytes, layout.withNames, n);
        // With a fixed image size, move the tables (in whole rows) to the very end.
        const std::uint64_t tail = plan.tableEnd + 16 - plan.dbOffset;
        if (plan.dbOffset + tail < layout.imageSize) {
            const std::uint64_t shift = (layout.imageSize - tail - plan.dbOffset) / 16 * 16;
            placeTables(plan, plan.dbOffset + shift, dbBytes, layout.withNames, n);
        }
        contentEnd = resourcesEnd;
    }
    // The reader stops before the row that begins 16 bytes before the end: keep one row spare.
    plan.size = std::max<std::uint64_t>(align16(std::max(contentEnd, plan.tableEnd + 16)), layout.imageSize);
    if (plan.size > maxImageSize) throw std::invalid_argument("the image would reach 2 GiB");
    for (std::size_t i = 0; i < n; ++i) {
        if (plan.virtualAt[i] + resources[i].data.size() > 0xFFFFFFFFu)
            throw std::invalid_argument("the resources' addresses would pass 4 GiB");
    }
    return plan;
}

void writeHeader(std::vector<std::uint8_t>& image) {
    putWord(image, 0x00, 0x80371240);  // PI settings: the big-endian first word
    putWord(image, 0x04, 0x0000000F);  // clock rate
    putWord(image, 0x08, 0x80000400);  // entry point
    putWord(image, 0x0C, 0x00001449);  // release
    std::fill(image.begin() + 0x10, image.begin() + 0x40, std::uint8_t{0});
    const std::string_view title = "ROMGEN SAMPLE       ";
    std::copy(title.begin(), title.end(), image.begin() + 0x20);
    const std::string_view tail = "NRGE";  // media, cartridge id, region
    std::copy(tail.begin(), tail.end(), image.begin() + 0x3B);
}

// A checksum of the first megabyte after the boot code; never 0, so the header row
// "checksum 1, checksum 2, 0, 0" can never pass for a file table row.
void writeChecksums(std::vector<std::uint8_t>& image) {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    const std::size_t end = std::min<std::size_t>(image.size(), 0x101000);
    for (std::size_t i = bootEnd; i < end; ++i) hash = (hash ^ image[i]) * 0x100000001B3ull;
    putWord(image, 0x10, static_cast<std::uint32_t>(hash >> 32) | 1u);
    putWord(image, 0x14, static_cast<std::uint32_t>(hash));
}

// Seeded bytes in 0x40-0xFFF whose CRC-32 is the one `kind`'s retail boot code has.
void writeBootCode(std::vector<std::uint8_t>& image, romdig::CicKind kind) {
    std::uint32_t state = 0x2545F491u ^ romdig::cicBootCodeCrc(kind);
    for (std::uint64_t i = headerSize; i < bootEnd; ++i) {
        state = state * 1664525u + 1013904223u;
        image[i] = static_cast<std::uint8_t>(state >> 24);
    }
    forgeCrc32(std::span(image).subspan(headerSize, bootEnd - headerSize), romdig::cicBootCodeCrc(kind));
}

// The checksum `kind` verifies; images shorter than the checksummed megabyte keep the stand-in.
void writeKindChecksum(std::vector<std::uint8_t>& image, romdig::CicKind kind) {
    if (const auto words = romdig::computeHeaderChecksum(image, kind)) {
        putWord(image, 0x10, words->first);
        putWord(image, 0x14, words->second);
    }
}

void writeDatabase(std::vector<std::uint8_t>& image, std::uint64_t at, const std::vector<std::string>& names) {
    auto put = [&](std::string_view text) {
        std::copy(text.begin(), text.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
        at += text.size();
        image[at++] = 0;
    };
    put(dbMagic);
    for (const auto& name : names) put(name);
    image[at] = fillerByte;  // ends the database: neither NUL nor a name character
}

std::uint64_t databaseBytes(const std::vector<std::string>& names) {
    std::uint64_t bytes = dbMagic.size() + 1 + 1;
    for (const auto& name : names) bytes += name.size() + 1;
    return bytes;
}

// The scans stop at the first "makerom" and the first table-like row; make sure resource
// bytes in front of the tables hold neither, so the Built record tells the truth.
void checkNothingComesFirst(const std::vector<std::uint8_t>& image, const Plan& plan, bool withNames) {
    const bool dbFindable = withNames && plan.dbOffset % 8 <= 1;
    const std::uint64_t windowsEnd = withNames ? plan.dbOffset & ~std::uint64_t{7} : image.size();
    for (std::uint64_t w = 0; w + 8 < image.size() && w < windowsEnd; w += 8) {
        if (std::memcmp(&image[w], dbMagic.data(), 7) == 0 || std::memcmp(&image[w + 1], dbMagic.data(), 7) == 0)
            throw std::runtime_error("resource bytes at " + std::to_string(w) +
                                     " hold \"makerom\" where the name database search would stop");
    }
    if (withNames && !dbFindable) return;  // a database placed out of the search's reach on purpose
    for (std::uint64_t p = withNames ? plan.dbOffset : 0; p < plan.tableOffset; p += 16) {
        const std::uint32_t w1 = wordAt(image, p);
        if (w1 != 0 && w1 == wordAt(image, p + 8) && wordAt(image, p + 12) == 0)
            throw std::runtime_error("resource bytes at " + std::to_string(p) +
                                     " look like the first file table row and would be found before the table");
    }
}

void reorder(std::vector<std::uint8_t>& image, ByteOrder order) {
    if (order == ByteOrder::pairSwapped) {
        for (std::size_t i = 0; i + 1 < image.size(); i += 2) std::swap(image[i], image[i + 1]);
    } else if (order == ByteOrder::wordReversed) {
        for (std::size_t i = 0; i + 3 < image.size(); i += 4) std::reverse(image.begin() + static_cast<std::ptrdiff_t>(i), image.begin() + static_cast<std::ptrdiff_t>(i + 4));
    }
}

void putRow(std::vector<std::uint8_t>& image, std::uint64_t at, const Row& row) {
    putWord(image, at, row.start);
    putWord(image, at + 4, row.end);
    putWord(image, at + 8, row.storedStart);
    putWord(image, at + 12, row.storedEnd);
}

constexpr std::uint64_t cartridgeStep = 8u << 20;

std::size_t decompTablesIndex(const std::vector<Resource>& resources) {
    const auto tables = std::find_if(resources.begin(), resources.end(), [](const Resource& r) { return r.name == "dmadata"; });
    if (tables == resources.end())
        throw std::invalid_argument("the decomp layout keeps the tables in a resource named dmadata; there is none");
    if (tables->compressed) throw std::invalid_argument("the decomp layout needs dmadata stored plain");
    if (std::any_of(resources.begin(), tables, [](const Resource& r) { return r.compressed; }))
        throw std::invalid_argument("in the decomp layout no resource before dmadata may be compressed: the table would move");
    for (const auto& r : resources) {
        if (r.compressed && r.blocks != 1)
            throw std::invalid_argument("resource \"" + r.name + "\": the decomp layout stores each file in one block");
    }
    return static_cast<std::size_t>(tables - resources.begin());
}

Built buildDecompRom(const std::vector<Resource>& resources, const Layout& layout) {
    const std::size_t tables = decompTablesIndex(resources);
    Built built;
    built.names = namesToWrite(resources, layout);
    const auto blocks = compressAll(resources, true);

    // dmadata: the name database, then from the next 16-byte step the header row, the
    // rows and the closing zero row.
    const std::uint64_t dbBytes = layout.withNames ? databaseBytes(built.names) : 0;
    const std::uint64_t tableAt = align16(dbBytes);
    const std::uint64_t tablesBytes = tableAt + 16 * (resources.size() + 2);

    const std::size_t n = resources.size();
    std::vector<std::uint64_t> storedAt(n);
    std::uint64_t virt = bootEnd, stored = bootEnd;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t length = i == tables ? tablesBytes : resources[i].data.size();
        const std::uint64_t storedLength = resources[i].compressed ? blocks[i].size() : length;
        storedAt[i] = stored;
        if (virt + length > 0xFFFFFFFFu) throw std::invalid_argument("the resources' addresses would pass 4 GiB");
        built.rows.push_back({static_cast<std::uint32_t>(virt), static_cast<std::uint32_t>(virt + length),
                              static_cast<std::uint32_t>(stored),
                              resources[i].compressed ? static_cast<std::uint32_t>(align16(stored + storedLength)) : 0u});
        virt = align16(virt + length);
        stored = align16(stored + storedLength);
    }
    const std::uint64_t size = (stored + cartridgeStep - 1) / cartridgeStep * cartridgeStep;
    if (size > maxImageSize) throw std::invalid_argument("the image would reach 2 GiB");

    auto& image = built.image;
    image.assign(size, 0);
    writeHeader(image);
    if (layout.bootCode) writeBootCode(image, *layout.bootCode);
    for (std::size_t i = 0; i < n; ++i) {
        if (i == tables) continue;
        const auto& bytes = resources[i].compressed ? blocks[i] : resources[i].data;
        std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(storedAt[i]));
    }
    Plan plan;
    plan.dbOffset = storedAt[tables];
    plan.tableOffset = storedAt[tables] + tableAt + 16;
    if (layout.withNames) {
        writeDatabase(image, plan.dbOffset, built.names);
        built.nameDbOffset = static_cast<std::uint32_t>(plan.dbOffset);
    }
    putRow(image, plan.tableOffset - 16, {0, static_cast<std::uint32_t>(bootEnd), 0, 0});
    for (std::size_t i = 0; i < n; ++i) putRow(image, plan.tableOffset + 16 * i, built.rows[i]);
    built.tableOffset = static_cast<std::uint32_t>(plan.tableOffset);
    for (std::uint64_t i = stored; i < size; ++i) image[i] = static_cast<std::uint8_t>(i);

    writeChecksums(image);
    if (layout.bootCode) writeKindChecksum(image, *layout.bootCode);
    checkNothingComesFirst(image, plan, layout.withNames);
    reorder(image, layout.order);
    return built;
}

}  // namespace

Built buildRom(const std::vector<Resource>& resources, const Layout& layout) {
    checkInput(resources, layout);
    if (layout.arrangement == Arrangement::decomp) return buildDecompRom(resources, layout);
    Built built;
    built.names = namesToWrite(resources, layout);
    const auto compressed = compressAll(resources);

    std::vector<std::uint64_t> storedLength(resources.size());
    for (std::size_t i = 0; i < resources.size(); ++i)
        storedLength[i] = resources[i].compressed ? compressed[i].size() : resources[i].data.size();
    const std::uint64_t dbBytes = layout.withNames ? databaseBytes(built.names) : 0;
    const Plan plan = makePlan(resources, layout, dbBytes, std::move(storedLength));

    auto& image = built.image;
    image.assign(plan.size, fillerByte);
    writeHeader(image);
    if (layout.bootCode) writeBootCode(image, *layout.bootCode);
    if (layout.withNames) {
        writeDatabase(image, plan.dbOffset, built.names);
        built.nameDbOffset = static_cast<std::uint32_t>(plan.dbOffset);
    }
    // A leading row at address 0 covering header and boot code, as in a real game; the
    // search passes over it because its first word is 0.
    putWord(image, plan.tableOffset - 16, 0);
    putWord(image, plan.tableOffset - 12, static_cast<std::uint32_t>(bootEnd));
    putWord(image, plan.tableOffset - 8, 0);
    putWord(image, plan.tableOffset - 4, 0);
    built.tableOffset = static_cast<std::uint32_t>(plan.tableOffset);

    std::uint64_t rowAt = plan.tableOffset;
    for (std::size_t i = 0; i < resources.size(); ++i, rowAt += 16) {
        const auto& r = resources[i];
        const auto& stored = r.compressed ? compressed[i] : r.data;
        std::copy(stored.begin(), stored.end(), image.begin() + static_cast<std::ptrdiff_t>(plan.storedAt[i]));
        const Row row{static_cast<std::uint32_t>(plan.virtualAt[i]),
                      static_cast<std::uint32_t>(plan.virtualAt[i] + r.data.size()),
                      static_cast<std::uint32_t>(plan.storedAt[i]),
                      r.compressed ? static_cast<std::uint32_t>(plan.storedAt[i] + stored.size()) : 0u};
        putWord(image, rowAt, row.start);
        putWord(image, rowAt + 4, row.end);
        putWord(image, rowAt + 8, row.storedStart);
        putWord(image, rowAt + 12, row.storedEnd);
        built.rows.push_back(row);
    }
    std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(rowAt), 16, std::uint8_t{0});  // closes the table
    writeChecksums(image);
    if (layout.bootCode) writeKindChecksum(image, *layout.bootCode);
    checkNothingComesFirst(image, plan, layout.withNames);
    reorder(image, layout.order);
    return built;
}

}  // namespace romgen
