/*
 * Builds the ".db" table file's name and contents. The image name's extension becomes ".db", and
 * each file table row becomes one record: a name or address, a 0xFF mark and four big-endian
 * words.
 */
#include "tablefile.h"

#include "discovery.h"
#include "naming.h"
#include "platform/output_folder.h"

namespace romdig {

namespace {

void appendWord(std::vector<std::uint8_t>& out, std::uint32_t value) {
    // Most significant byte first: 0x12345678 appends 12 34 56 78.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

std::string tableFileName(const std::string& imageName) {
    // Only a dot in the last path component starts an extension (Windows paths also
    // end a component at '\').
    const std::string name = splitPath(imageName).second;
    const auto dot = name.rfind('.');
    // Example: "roms/game.z64" has its last component's dot at 4, so the first 5 + 4 characters,
    // "roms/game", are kept before ".db".
    if (dot != std::string::npos) return imageName.substr(0, imageName.size() - name.size() + dot) + ".db";
    return imageName + ".db";
}

std::vector<std::uint8_t> tableFileBytes(const RowNames& rowNames, const FileTable& table) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (rowNames.named(i))
            out.insert(out.end(), rowNames.names[i].begin(), rowNames.names[i].end());
        else
            appendWord(out, table.colRealAddress[i]);
        out.push_back(0xFF);
        appendWord(out, table.colRawAddress[i]);
        appendWord(out, table.colRawLength[i]);
        appendWord(out, table.colRealAddress[i]);
        appendWord(out, table.colRealLength[i]);
    }
    return out;
}

}  // namespace romdig
