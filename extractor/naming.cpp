#include "naming.h"

#include "image.h"

namespace romdig {

std::string resourceFileName(const std::string& entry) {
    // The rule order decides, not where the patterns stand in the name.
    if (const auto p = entry.find("ovl_"); p != std::string::npos) return entry.substr(p + 4) + ".zactor";
    if (const auto p = entry.find("object_"); p != std::string::npos) return entry.substr(p + 7) + ".zobj";
    if (const auto p = entry.find("_scene"); p != std::string::npos) return entry.substr(0, p) + ".zscene";
    if (const auto p = entry.find("_room"); p != std::string::npos)
        return entry.substr(0, p) + entry.substr(p + 5) + ".zmap";
    return entry + ".zdata";
}

std::string rowFileName(const RowNames& rowNames, std::size_t row, std::uint32_t realAddress, std::ostream& out) {
    if (!rowNames.named(row)) return offsetToName(realAddress, out);
    return resourceFileName(rowNames.names[row]);
}

}  // namespace romdig
