/*
 * Checks how locateDocument chooses a page's path from the program's folder and a SourceTree of
 * one build folder and some source folders. It also checks that pageUrl turns a bare name into a
 * local file URL and leaves absolute addresses unchanged.
 */
#include "documents.h"

#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace orderflip {
namespace {

namespace fs = std::filesystem;

void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "page\n";
}

TEST(LocateDocument, InstalledFirstSourceTreeOnlyFromTheBuildFolder) {
    testing::ScratchDir scratch;
    const fs::path root = scratch.path();
    // The build folder is root/build, and the source folders searched are src and src/converter.
    const SourceTree source{root / "build", {root / "src", root / "src/converter"}};
    touch(root / "src/converter/byte-orders.md");
    touch(root / "build/share/doc/orderflip/README.md");  // an install inside the build folder
    touch(root / "prefix/share/doc/orderflip/README.md");
    touch(root / "elsewhere/byte-orders.md");  // beside a program, but not installed

    struct Case {
        fs::path programDir;
        const char* name;
        fs::path expected;
    } cases[] = {
        {root / "prefix/bin", "README.md", root / "prefix/share/doc/orderflip/README.md"},
        {root / "build/bin", "README.md", root / "build/share/doc/orderflip/README.md"},
        {root / "build/converter", "byte-orders.md", root / "src/converter/byte-orders.md"},
        {root / "build/converter/../converter", "byte-orders.md", root / "src/converter/byte-orders.md"},
        // Outside the build folder the source tree is never used.
        {root / "elsewhere", "byte-orders.md", root / "share/doc/orderflip/byte-orders.md"},
        {root / "build/converter", "LICENSE", root / "build/share/doc/orderflip/LICENSE"},
    };
    // Unless the source tree applies, each expected path is share/doc/orderflip under the parent
    // of programDir. From elsewhere that gives root/share/doc/orderflip/byte-orders.md, though no
    // file is there, and LICENSE, found nowhere, falls back to
    // root/build/share/doc/orderflip/LICENSE. The ../converter case must still count as inside the
    // build folder.
    for (const auto& c : cases) {
        EXPECT_EQ(locateDocument(c.name, c.programDir, source), c.expected) << c.programDir << ' ' << c.name;
    }
}

TEST(PageUrl, AbsoluteAddressesStayAsTheyAre) {
    EXPECT_EQ(pageUrl("https://example.org/page.html"), QUrl("https://example.org/page.html"));
    // A bare name becomes a file URL whose path ends with that name.
    EXPECT_TRUE(pageUrl("README.md").isLocalFile());
    EXPECT_TRUE(pageUrl("README.md").path().endsWith("/README.md"));
}

}  // namespace
}  // namespace orderflip
