// The pause after the banner when romdig runs on a terminal.
#include <gtest/gtest.h>

#include "pseudo_terminal.h"
#include "test_support.h"

namespace romdig {
namespace {

using test::pressKeyAtPause;

TEST(RomdigTerminal, PauseRestoresTheTerminalWhateverTheKey) {
    struct Case {
        std::string key;
        bool interrupted;
    } cases[] = {{"x", false}, {"\x03", true}};  // any key; Ctrl-C
    for (const auto& c : cases) {
        const auto run = pressKeyAtPause(c.key);
        // Skipped where no pseudo-terminal can be had.
        if (!run) GTEST_SKIP() << "no pseudo-terminal";
        EXPECT_TRUE(run->echo) << int(c.key[0]);
        EXPECT_TRUE(run->canonical) << int(c.key[0]);
        if (c.interrupted) {
            EXPECT_TRUE(run->interrupted);
        } else {
            // The default argument is missing.z64, so after the key romdig ends with status 2, as
            // for any missing file.
            EXPECT_EQ(run->exitStatus, 2);
            EXPECT_NE(run->output.find("File not found or could not be opened."), std::string::npos);
        }
    }
}

TEST(RomdigTerminal, AKeyOfSeveralBytesIsTakenWhole) {
    test::ScratchDir dir;
    // Eight bytes with the little-endian first word are enough to reach the byte-order line.
    test::writeBytes("game.z64", {0x80, 0x37, 0x12, 0x40, 0, 0, 0, 0});
    // With an empty argument, romdig reads the name from the terminal; any byte of the arrow key
    // left over after the pause would spoil the typed name.
    const auto run = pressKeyAtPause("\x1b[A", "", "game.z64\n");  // the up arrow
    if (!run) GTEST_SKIP() << "no pseudo-terminal";
    EXPECT_NE(run->output.find("Byte order is little endian."), std::string::npos) << run->output;
}

}  // namespace
}  // namespace romdig
