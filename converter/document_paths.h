// Where the About window's pages are: the documents installed with the program,
// or the source tree for a program run from its build folder.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace orderflip {

// A build folder and the source folders that hold the documents it was built from.
struct SourceTree {
    std::filesystem::path buildDir;
    std::vector<std::filesystem::path> documentDirs;
};

// The tree this program was built from.
SourceTree builtFrom();

// The file of document `name` for a program in `programDir`: the installed one
// (ORDERFLIP_DOC_FROM_BIN from the program's folder) when it is there; otherwise,
// for a program inside the build folder, the first source folder that holds it;
// otherwise the installed path all the same, so that the viewer says what is missing.
std::filesystem::path locateDocument(std::string_view name, const std::filesystem::path& programDir,
                                     const SourceTree& source = builtFrom());

}  // namespace orderflip
