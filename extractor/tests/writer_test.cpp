/*
 * Tests ExportWriter and the extension helpers. ExportWriter copies a row's bytes from the image
 * into a named file and asks what to do with an existing file; the extension helpers pick an
 * extension from a file's first bytes and rename the file. The writer tests build a scratch
 * folder, an OutputFolder over it, a scripted console and a progress bar that writes to the same
 * captured stream, so the printed text shows prompts, bar output and messages in the order they
 * occurred. Rows are written as {named, raw length, offset, size}, as the cases show.
 */
#include "writer.h"

#include <gtest/gtest.h>


#include <filesystem>

#include "extension.h"
#include "progress.h"
#include "test_platform.h"
#include "test_support.h"

namespace romdig {
namespace {

using test::readBytes;
using test::ScratchDir;
using test::ScriptedConsole;
using test::writeBytes;

// bar0 is fifty backspaces followed by fifty of the bar's cell characters, as the code page 437
// bar first prints; erase is fifty backspaces alone.
const std::string bar0 = std::string(50, '\b') + std::string(50, '\xB1');
const std::string erase = std::string(50, '\b');
// This prompt follows the file name when an existing file's size differs from the row's.
const std::string prompt =
    " already exists but has different filesize.  Delete\n"
    " old version? (Use A if you want to delete ALL old versions.)\n"
    "(Y/N/y/n/A/a)";

// Members are built in order, so the scratch folder exists and is current before the OutputFolder
// on "." is made. Each image byte equals its offset, so a copy of the byte at 0x10 is 0x10.
struct Fixture {
    ScratchDir dir;
    OutputFolder folder{"."};
    std::vector<std::uint8_t> image = std::vector<std::uint8_t>(64);
    Fixture() {
        for (std::size_t i = 0; i < image.size(); ++i) image[i] = std::uint8_t(i);
    }
};

// An existing file of the row's size is skipped, or reported as not decompressed when the row is
// compressed. A size of 3 differs and prompts: Y and a overwrite, n and N skip, and any other
// answer, including none, skips with a notice.
TEST(ExportWriter, ExistingFilePolicy) {
    // Row: 1 byte at 0x10, raw length 4 when compressed, 1 when plain.
    struct Case {
        std::size_t existingSize;
        bool compressedRow;
        std::string answers;
        bool overwritten;
        bool stillCompressed;
        std::string printed;  // after the file name
    } cases[] = {
        {1, false, "", false, false, " already exists and has proper filesize.  File skipped.\n"},
        {1, true, "", false, true, " already exists but has not been decompressed.\n"},
        {3, false, "Y", true, false, prompt + bar0 + erase + "File successfully exported: f.zdata (1 bytes)\n"},
        {3, false, "n", false, false, prompt + "File skipped.\n"},
        {3, true, "N", false, false, prompt + "File skipped.\n"},
        {3, true, "q", false, true,
         prompt + "Nonsensical data ignored.  Assuming that you want me to skip it.\n"},
        {3, false, "", false, false,
         prompt + "Nonsensical data ignored.  Assuming that you want me to skip it.\n"},
        {3, false, "a", true, false,
         prompt + "WARNING: All obsolete resource files will be overwritten if encountered.\n" + bar0 + erase +
             "File successfully exported: f.zdata (1 bytes)\n"},
    };
    for (const auto& c : cases) {
        Fixture f;
        // The existing file is filled with 0xEE, a byte no overwrite here writes, so its contents
        // show whether it was replaced.
        writeBytes("f.zdata", std::vector<std::uint8_t>(c.existingSize, 0xEE));
        ScriptedConsole io(c.answers);
        ProgressBar bar(io.out, CellStyle::codePage437);
        ExportWriter writer(f.image, f.folder, io.console, bar);
        const auto result = writer.write("f.zdata", {true, c.compressedRow ? 4u : 1u, 0x10, 1});
        EXPECT_EQ(result.fileName, "f.zdata");
        EXPECT_EQ(result.compressed, c.stillCompressed) << c.answers;
        EXPECT_EQ(io.printed(), "File f.zdata" + c.printed) << c.answers;
        // An overwrite leaves exactly one byte, 0x10, copied from image offset 0x10.
        EXPECT_EQ(readBytes("f.zdata"),
                  c.overwritten ? std::vector<std::uint8_t>{0x10} : std::vector<std::uint8_t>(c.existingSize, 0xEE));
    }
}

TEST(ExportWriter, OverwriteAllStaysAndWholeWordsFeedTheNextPrompt) {
    Fixture f;
    for (const char* name : {"a.zdata", "b.zdata", "c.zdata", "d.zdata"}) writeBytes(name, {1, 2, 3});
    {
        // The first character, "y", answers the prompt for a.zdata.
        ScriptedConsole io("yes");
        ProgressBar bar(io.out, CellStyle::codePage437);
        ExportWriter writer(f.image, f.folder, io.console, bar);
        writer.write("a.zdata", {true, 1, 0, 1});
        writer.write("b.zdata", {true, 1, 0, 1});  // answered by the "e" of "yes"
        EXPECT_NE(io.printed().find("Nonsensical data ignored."), std::string::npos);
        EXPECT_EQ(readBytes("a.zdata").size(), 1u);
        EXPECT_EQ(readBytes("b.zdata").size(), 3u);
    }
    {
        ScriptedConsole io("A");
        ProgressBar bar(io.out, CellStyle::codePage437);
        ExportWriter writer(f.image, f.folder, io.console, bar);
        writer.write("c.zdata", {true, 1, 0, 1});
        writer.write("d.zdata", {true, 1, 0, 1});  // no second prompt
        // find and rfind agree only when the prompt was printed once: the writer remembers the A
        // answer for later rows.
        EXPECT_EQ(io.printed().find("(Y/N/y/n/A/a)"), io.printed().rfind("(Y/N/y/n/A/a)"));
        EXPECT_EQ(readBytes("d.zdata").size(), 1u);
    }
}

TEST(ExportWriter, FallbackNamesForAddressRows) {
    Fixture f;
    // Only the .zmap name exists, so the address row finds it as a fallback and reports it by that
    // name, without creating a bare file.
    writeBytes("00000010.zmap", {0x10, 0x11});
    ScriptedConsole io;
    ProgressBar bar(io.out, CellStyle::codePage437);
    ExportWriter writer(f.image, f.folder, io.console, bar);
    auto result = writer.write("00000010", {false, 2, 0x10, 2});
    EXPECT_EQ(result.fileName, "00000010.zmap");
    EXPECT_EQ(io.printed(), "File 00000010.zmap already exists and has proper filesize.  File skipped.\n");
    EXPECT_FALSE(std::filesystem::exists("00000010"));

    // With the bare name present too, the bare one is used.
    writeBytes("00000010", {0x10, 0x11});
    EXPECT_EQ(writer.write("00000010", {false, 2, 0x10, 2}).fileName, "00000010");
    // A named row never looks for fallbacks.
    writeBytes("x.zdata.zmap", {1, 2});
    // The existing x.zdata.zmap is ignored and a new two-byte x.zdata is written.
    EXPECT_EQ(writer.write("x.zdata", {true, 2, 0x10, 2}).fileName, "x.zdata");
    EXPECT_EQ(readBytes("x.zdata").size(), 2u);
}

// A row whose bytes the image does not hold in full gets no file at all: a file cut
// short never carries the resource's name.
TEST(ExportWriter, RowPastTheEndGetsNoFileAndLaterRowsAreFine) {
    Fixture f;
    ScriptedConsole io;
    ProgressBar bar(io.out, CellStyle::codePage437);
    ExportWriter writer(f.image, f.folder, io.console, bar);
    // 60 + 8 = 68 runs past the 64-byte image, and offset 0x1000 starts beyond it. Neither row
    // gets a file, yet the third row is still written normally.
    writer.write("over.zdata", {true, 8, 60, 8});
    writer.write("beyond.zdata", {true, 2, 0x1000, 2});
    writer.write("after.zdata", {true, 3, 5, 3});
    EXPECT_FALSE(std::filesystem::exists("over.zdata"));
    EXPECT_FALSE(std::filesystem::exists("beyond.zdata"));
    EXPECT_EQ(readBytes("after.zdata"), (std::vector<std::uint8_t>{5, 6, 7}));
    const std::string out = io.printed();
    EXPECT_NE(out.find("File failed to export properly: over.zdata (supposed to be 8 bytes)\n"), std::string::npos);
    EXPECT_NE(out.find("File failed to export properly: beyond.zdata (supposed to be 2 bytes)\n"), std::string::npos);
    EXPECT_NE(out.find("File successfully exported: after.zdata (3 bytes)\n"), std::string::npos);
}

TEST(ExportWriter, AFullDiskIsReportedAsAFailedExport) {
    SKIP_WITHOUT_POSIX_FILES("File-size limits");
    // No part of a new file appears; a replacement that does not fit leaves the old file.
    struct Case {
        std::size_t existingSize;  // 0: no file yet
        std::vector<std::uint8_t> left;
    } cases[] = {{0, {}}, {3, {0xEE, 0xEE, 0xEE}}};
    for (const auto& c : cases) {
        Fixture f;
        if (c.existingSize) writeBytes("full.zdata", std::vector<std::uint8_t>(c.existingSize, 0xEE));
        ScriptedConsole io("y");
        ProgressBar bar(io.out, CellStyle::codePage437);
        ExportWriter writer(f.image, f.folder, io.console, bar);
        // The limit is set after the old file exists, so only the export's own writes hit it: a
        // 4-byte row against a 2-byte limit fails.
        test::FileSizeLimit limit(2);
        const WrittenRow written = writer.write("full.zdata", {true, 4, 0, 4});
        EXPECT_FALSE(written.fresh);
        EXPECT_EQ(written.outcome, RowOutcome::failed);
        EXPECT_NE(io.printed().find("File failed to export properly: full.zdata (supposed to be 4 bytes)\n"),
                  std::string::npos);
        EXPECT_EQ(std::filesystem::exists("full.zdata"), c.existingSize != 0);
        if (c.existingSize) {
            EXPECT_EQ(readBytes("full.zdata"), c.left);
        }
        // No temporary file left.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), c.existingSize ? 1 : 0);
    }
}

// Links, folders and FIFOs named like the output are never written through, opened
// or waited on: the file cannot be created, and what they point at stays as it was.
TEST(ExportWriter, NothingButARegularFileIsWritten) {
    SKIP_WITHOUT_POSIX_FILES("Links and FIFOs");
    ScratchDir dir;
    std::filesystem::create_directory("out");
    writeBytes("precious", {9, 9, 9});
    // The link target is relative to out/, so it resolves to the precious file next to that
    // folder.
    std::filesystem::create_symlink("../precious", "out/link.zdata");
    std::filesystem::create_symlink("../new", "out/dangling.zdata");
    std::filesystem::create_directory("out/dir.zdata");
    ASSERT_TRUE(test::makeFifo("out/fifo.zdata"));
    const std::vector<std::uint8_t> image(64, 1);
    OutputFolder folder("out");
    // Answers are ready in case a prompt appears, but the expected output has none: each entry
    // fails before any size question.
    ScriptedConsole io("y y y y");
    ProgressBar bar(io.out, CellStyle::codePage437);
    ExportWriter writer(image, folder, io.console, bar);
    for (const char* name : {"link.zdata", "dangling.zdata", "dir.zdata", "fifo.zdata"}) {
        // The row has raw length 5 and size 4, starting at image offset 0.
        const WrittenRow written = writer.write(name, {true, 5, 0, 4});
        EXPECT_EQ(written.outcome, RowOutcome::failed) << name;
        // No file id is recorded for a row whose file could not be created.
        EXPECT_FALSE(written.file) << name;
    }
    EXPECT_EQ(io.printed(), "Could not create file link.zdata.  File will be skipped.\n"
                            "Could not create file dangling.zdata.  File will be skipped.\n"
                            "Could not create file dir.zdata.  File will be skipped.\n"
                            "Could not create file fifo.zdata.  File will be skipped.\n");
    EXPECT_EQ(readBytes("precious"), (std::vector<std::uint8_t>{9, 9, 9}));
    EXPECT_FALSE(std::filesystem::exists("new"));
}

TEST(ExportWriter, EmptyRowAndOutcomes) {
    Fixture f;
    writeBytes("kept.zdata", {1});
    ScriptedConsole io;
    ProgressBar bar(io.out, CellStyle::codePage437);
    ExportWriter writer(f.image, f.folder, io.console, bar);
    // A zero-length row still creates its file and counts as written; the output shows an erase
    // but no bar0.
    const WrittenRow empty = writer.write("empty.zdata", {true, 0, 0, 0});
    EXPECT_EQ(empty.outcome, RowOutcome::written);
    EXPECT_EQ(empty.file, f.folder.find("empty.zdata")->id);
    // The existing one-byte file matches the row's size, so it is kept, and its id is still
    // returned.
    const WrittenRow kept = writer.write("kept.zdata", {true, 1, 0, 1});
    EXPECT_EQ(kept.outcome, RowOutcome::kept);
    EXPECT_EQ(kept.file, f.folder.find("kept.zdata")->id);
    EXPECT_EQ(io.printed(), erase + "File successfully exported: empty.zdata (0 bytes)\n"
                                    "File kept.zdata already exists and has proper filesize.  File skipped.\n");
}

// In these cases, code 0x15 gives zscene and 0x16 gives zmap, while 0x18 defers to a second code
// at byte 8. pairSwapped swaps each pair of bytes, and wordSwapped reverses each group of four,
// before the codes are read. Other codes, or a head too short to hold a code, give zdata.
TEST(Extension, TypeCodes) {
    struct Case {
        std::vector<std::uint8_t> head;
        ByteOrder order;
        const char* extension;
    } cases[] = {
        {{0x15, 0x00}, ByteOrder::bigEndian, "zscene"},
        {{0x16, 0x00, 9}, ByteOrder::bigEndian, "zmap"},
        {{0x18, 0x00, 0, 0, 0, 0, 0, 0, 0x16, 0x00}, ByteOrder::bigEndian, "zmap"},
        {{0x18, 0x00, 0, 0, 0, 0, 0, 0, 0x15, 0x00}, ByteOrder::bigEndian, "zscene"},
        {{0x18, 0x00, 0, 0, 0, 0, 0, 0, 0x17, 0x00}, ByteOrder::bigEndian, "zdata"},
        {{0x18, 0x00, 0, 0, 0, 0, 0, 0, 0x16}, ByteOrder::bigEndian, "zdata"},  // second code cut short
        {{0x00, 0x15}, ByteOrder::bigEndian, "zdata"},
        {{0x00, 0x16}, ByteOrder::pairSwapped, "zmap"},
        {{0x00, 0x18, 0, 0, 0, 0, 0, 0, 0x00, 0x15}, ByteOrder::pairSwapped, "zscene"},
        {{0x00, 0x00, 0x00, 0x18, 0, 0, 0, 0, 0, 0, 0x00, 0x16}, ByteOrder::wordSwapped, "zmap"},
        {{0x15}, ByteOrder::bigEndian, "zdata"},
        {{}, ByteOrder::bigEndian, "zdata"},
    };
    for (const auto& c : cases) EXPECT_EQ(detectExtension(c.head, c.order), c.extension);
}

TEST(Extension, RenameNeverReplacesAndMovesOnlyTheRowsOwnFile) {
    SKIP_WITHOUT_POSIX_FILES("Links");
    ScratchDir dir;
    // Starts with the scene code, so it is renamed to 00001000.zscene.
    writeBytes("00001000", {0x15, 0x00});
    writeBytes("00002000", {0x16, 0x00});
    // The target name is taken, so 00002000 must stay: a rename never replaces an existing file.
    writeBytes("00002000.zmap", {7});
    writeBytes("00004000", {0x16, 0x00});  // stands for the image
    std::filesystem::create_directory("00005000");
    writeBytes("00006000", {0x16, 0x00});
    std::filesystem::create_symlink("00006000", "00007000");
    OutputFolder folder(".");
    const auto idOf = [&](const char* name) { return folder.find(name)->id; };
    // A protected file must not be renamed, even though its bytes carry the map code.
    folder.protect(idOf("00004000"));
    ScriptedConsole io;
    addExtension(folder, "00001000", idOf("00001000"), ByteOrder::bigEndian, io.console);
    addExtension(folder, "00002000", idOf("00002000"), ByteOrder::bigEndian, io.console);
    addExtension(folder, "00003000", std::nullopt, ByteOrder::bigEndian, io.console);  // never created
    addExtension(folder, "00004000", idOf("00004000"), ByteOrder::bigEndian, io.console);
    // A folder with no id: nothing is renamed.
    addExtension(folder, "00005000", std::nullopt, ByteOrder::bigEndian, io.console);
    addExtension(folder, "00007000", idOf("00006000"), ByteOrder::bigEndian, io.console);  // a link to a file
    addExtension(folder, "00006000", idOf("00001000.zscene"), ByteOrder::bigEndian, io.console);  // not this row's file
    EXPECT_TRUE(std::filesystem::exists("00001000.zscene"));
    EXPECT_EQ(readBytes("00002000.zmap"), std::vector<std::uint8_t>{7});
    // symlink_status makes the link 00007000 count as present itself, not through its target.
    for (const char* left : {"00002000", "00004000", "00005000", "00006000", "00007000"})
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(left))) << left;
    // Six errors, one for each call after the first, which succeeded. The link's row and the
    // mismatched row both name .zdata, although 00006000 starts with the map code, so neither row
    // took its bytes from that file.
    EXPECT_EQ(io.printed(), "Error: Could not rename file to include extension .zmap.\n"
                            "Error: Could not rename file to include extension .zdata.\n"
                            "Error: Could not rename file to include extension .zmap.\n"
                            "Error: Could not rename file to include extension .zdata.\n"
                            "Error: Could not rename file to include extension .zdata.\n"
                            "Error: Could not rename file to include extension .zdata.\n");
    // Seven entries: 00001000.zscene in place of 00001000, plus the six other entries left
    // unchanged.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 7);
}

}  // namespace
}  // namespace romdig
