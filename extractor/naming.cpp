/*
 * Builds output file names for file-table rows. Database names become resource names by a fixed
 * order of pattern rules, and rows without a name fall back to an address name from offsetToName.
 * A clashing name gets the virtual start inserted before its extension. planRow combines these
 * names with a row's storage flags, which it reads from the table's columns.
 */
#include "naming.h"

#include "discovery.h"
#include "image.h"

namespace romdig {

std::string resourceFileName(const std::string& entry) {
    // The rule order decides, not where the patterns stand in the name.
    if (const auto p = entry.find("ovl_"); p != std::string::npos) return entry.substr(p + 4) + ".zactor";
    if (const auto p = entry.find("object_"); p != std::string::npos) return entry.substr(p + 7) + ".zobj";
    if (const auto p = entry.find("_scene"); p != std::string::npos) return entry.substr(0, p) + ".zscene";
    // Only "_room" itself is cut out: "a_room_1" gives "a_1.zmap".
    if (const auto p = entry.find("_room"); p != std::string::npos)
        return entry.substr(0, p) + entry.substr(p + 5) + ".zmap";
    return entry + ".zdata";
}

std::string rowFileName(const RowNames& rowNames, std::size_t row, std::uint32_t realAddress, std::ostream& out) {
    if (!rowNames.named(row)) return offsetToName(realAddress, out);
    return resourceFileName(rowNames.names[row]);
}

std::string collisionFileName(const std::string& name, std::uint32_t virtualStart) {
    const auto dot = name.rfind('.');
    // Without a dot the tag goes at the end: "data" with virtual start 0x12340 gives
    // "data@00012340".
    const std::size_t at = dot == std::string::npos ? name.size() : dot;
    return name.substr(0, at) + "@" + lowerHex8(virtualStart) + name.substr(at);
}

bool hasNoStoredBytes(const FileTable& table, std::size_t row) {
    return table.colRealAddress[row] == 0xFFFFFFFFu && table.colRealLength[row] == 0;
}

RowPlan planRow(const RowNames& rowNames, const FileTable& table, std::size_t row, std::ostream& out) {
    RowPlan plan;
    plan.named = rowNames.named(row);
    plan.hasStoredBytes = !hasNoStoredBytes(table, row);
    // Compressed whenever the two lengths differ, whichever one is larger.
    plan.compressed = table.colRawLength[row] != table.colRealLength[row];
    if (!plan.hasStoredBytes) {
        // Named before any name is made for it, so no conversion warning either.
        plan.fileName = plan.named ? resourceFileName(rowNames.names[row]) : lowerHex8(table.colRawAddress[row]);
        return plan;
    }
    plan.fileName = rowFileName(rowNames, row, table.colRealAddress[row], out);
    return plan;
}

}  // namespace romdig
