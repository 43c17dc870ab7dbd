/*
 * Picks an extension for an output file from its first bytes and renames the file to carry it.
 * detectExtension reads two-byte codes through readRomBytes, so the stored byte order is undone
 * first; a code of 0x1800 sends it to a second code at offset 8. addExtension reads back at most
 * 12 bytes, renames without replacing, and reports on the console when either step fails.
 */
#include "extension.h"

#include <cstdint>
#include <vector>

#include "console.h"

namespace romdig {

namespace {

constexpr std::uint16_t sceneCode = 0x1500;
constexpr std::uint16_t mapCode = 0x1600;
constexpr std::uint16_t indirectCode = 0x1800;

std::uint16_t typeCode(Bytes head, std::size_t offset, ByteOrder order) {
    const ByteString pair = readRomBytes(head, static_cast<std::int64_t>(offset), 2, order);
    // The first view byte is the high one: view bytes 15 00 give 0x1500.
    return static_cast<std::uint16_t>((std::uint8_t(pair[0]) << 8) | std::uint8_t(pair[1]));
}

}  // namespace

std::string detectExtension(Bytes head, ByteOrder order) {
    // Codes need both of their bytes; a shorter file is plain data.
    if (head.size() < 2) return "zdata";
    const std::uint16_t code = typeCode(head, 0, order);
    if (code == sceneCode) return "zscene";
    if (code == mapCode) return "zmap";
    // The second code needs bytes 8 and 9, hence the ten-byte minimum.
    if (code == indirectCode && head.size() >= 10) {
        const std::uint16_t second = typeCode(head, 8, order);
        if (second == sceneCode) return "zscene";
        if (second == mapCode) return "zmap";
    }
    return "zdata";
}

void addExtension(OutputFolder& folder, const std::string& fileName, std::optional<FileId> file, ByteOrder order,
                  Console& console) {
    // Without a file id nothing is read, detection still yields zdata, and the error below is
    // reported.
    const auto head = file ? folder.read(fileName, 12, *file) : std::nullopt;
    // Appended rather than "." + name: GCC 12 warns falsely about the latter at -O3.
    std::string extension = ".";
    extension += detectExtension(head.value_or(std::vector<std::uint8_t>{}), order);
    if (!head || !folder.renameNoReplace(fileName, fileName + extension, *file))
        console << "Error: Could not rename file to include extension " << extension << ".\n";
}

}  // namespace romdig
