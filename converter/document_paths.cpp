/*
 * Looks for a document first where the install puts it beside the program, then, only for a
 * program inside the build folder, in the source folders in the order given.
 */
#include "document_paths.h"

#include <system_error>

namespace orderflip {

namespace fs = std::filesystem;

namespace {

// Both paths go through weakly_canonical first, so links and ".." are resolved; the folder itself
// counts as inside because its relative path is ".", and any error or an empty base counts as
// outside.
bool isInside(const fs::path& path, const fs::path& folder) {
    std::error_code error;
    const fs::path from = fs::weakly_canonical(path, error);
    if (error) return false;
    const fs::path base = fs::weakly_canonical(folder, error);
    if (error || base.empty()) return false;
    const fs::path relative = from.lexically_relative(base);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

SourceTree builtFrom() {
    return {ORDERFLIP_BUILD_DIR, {ORDERFLIP_TOP_SOURCE_DIR, ORDERFLIP_SOURCE_DIR}};
}

fs::path locateDocument(std::string_view name, const fs::path& programDir, const SourceTree& source) {
    const fs::path installed = (programDir / ORDERFLIP_DOC_FROM_BIN / name).lexically_normal();
    std::error_code error;
    if (fs::is_regular_file(installed, error)) return installed;
    if (isInside(programDir, source.buildDir)) {
        for (const auto& folder : source.documentDirs) {
            if (fs::is_regular_file(folder / name, error)) return folder / name;
        }
    }
    return installed;
}

}  // namespace orderflip
