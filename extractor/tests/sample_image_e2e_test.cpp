// romdig over images from the sample builder, compressed rows included.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "naming.h"
#include "process.h"
#include "sample_rom.h"
#include "test_support.h"

namespace romdig {
namespace {

using test::ByteVector;
using test::countOf;
using test::readBytes;
using test::runProcess;
using test::ScratchDir;
using test::writeBytes;

// Runs the built program with the image as its only argument and input on its standard input.
test::ProcessResult romdig(const std::string& image, const std::string& input = "") {
    return runProcess(ROMDIG_PATH, {image}, input);
}

std::vector<romgen::Resource> smallSet() {
    auto resources = romgen::defaultResources(5, true, 60, 2u << 20);
    // at() requires the default set to have more than seven entries.
    resources.at(7).compressed = true;
    resources.at(7).blocks = 3;  // several blocks with filler between them
    return resources;
}

// Every resource's own bytes come out: plain rows as exported (as the image stores
// them), compressed rows in their decoded block files, which join up in offset order.
void expectResourcesExtracted(const std::vector<romgen::Resource>& resources, bool swapped) {
    for (const auto& r : resources) {
        const std::string file = resourceFileName(r.name);
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        // Plain rows of a pair-swapped image come out in the image's own byte order, so their
        // contents are compared only for the unswapped image.
        if (!r.compressed) {
            if (!swapped) {
                EXPECT_EQ(readBytes(file), r.data) << file;
            }
            continue;
        }
        std::map<unsigned long, std::string> blocks;
        for (const auto& entry : std::filesystem::directory_iterator(".")) {
            const std::string name = entry.path().filename().string();
            // Matches only names that are the file's name, a blank, and at least one more
            // character.
            if (name.size() > file.size() + 1 && name.rfind(file + " ", 0) == 0)
                blocks[std::stoul(name.substr(file.size() + 1), nullptr, 16)] = name;
        }
        EXPECT_EQ(blocks.size(), std::size_t(r.blocks)) << file;
        ByteVector decoded;
        for (const auto& [offset, name] : blocks) {
            const auto part = readBytes(name);
            decoded.insert(decoded.end(), part.begin(), part.end());
        }
        EXPECT_EQ(decoded, r.data) << file;
    }
}

TEST(SampleImage, CompressedRowsAreUnpackedAndARerunUnpacksAgain) {
    ScratchDir dir;
    const auto resources = smallSet();
    writeBytes("sample.z64", romgen::buildRom(resources, {}).image);
    std::size_t compressed = 0;
    for (const auto& r : resources) compressed += r.compressed ? 1 : 0;
    // Guards that the set really contains compressed rows to count, more than ten of them.
    ASSERT_GT(compressed, 10u);

    const auto first = romdig("sample.z64");
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(countOf(first.output, "Decompressing "), compressed);
    EXPECT_EQ(countOf(first.output, "File successfully exported: "), resources.size());
    expectResourcesExtracted(resources, false);

    const auto again = romdig("sample.z64");
    EXPECT_EQ(again.status, 0);
    // On a rerun each compressed row's file is found and unpacked again, so the number of
    // "Decompressing " lines matches the first run and no delete prompt appears.
    EXPECT_EQ(countOf(again.output, "already exists but has not been decompressed.\n"), compressed);
    EXPECT_EQ(countOf(again.output, "already exists and has proper filesize.  File skipped.\n"),
              resources.size() - compressed);
    EXPECT_EQ(countOf(again.output, "Decompressing "), compressed);
    EXPECT_EQ(again.output.find("(Y/N/y/n/A/a)"), std::string::npos);
    expectResourcesExtracted(resources, false);
}

TEST(SampleImage, PairSwappedImageDecodesTheSame) {
    ScratchDir dir;
    const auto resources = smallSet();
    romgen::Layout layout;
    layout.order = romgen::ByteOrder::pairSwapped;
    writeBytes("sample.v64", romgen::buildRom(resources, layout).image);
    const auto run = romdig("sample.v64");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("Byte order is big endian.  Byteswapping enabled.\n"), std::string::npos);
    expectResourcesExtracted(resources, true);
}

// A compressed row named by address is unpacked under its bare name, then renamed
// by its stored bytes; a rerun finds it by the fallback and unpacks it again.
TEST(SampleImage, AddressNamedCompressedRowIsUnpackedBeforeItsRename) {
    ScratchDir dir;
    const ByteVector data(300, 0x16);
    const std::vector<romgen::Resource> resources = {{"boot", {1, 2, 3, 4}}, {"map", data, true}};
    romgen::Layout layout;
    // Without a name database, the run is answered 2 so that every row is saved under its address.
    layout.withNames = false;
    layout.order = romgen::ByteOrder::pairSwapped;
    const auto built = romgen::buildRom(resources, layout);
    writeBytes("sample.v64", built.image);
    char hex[9];
    // The block file name is the row's stored start as eight lowercase hex digits.
    std::snprintf(hex, sizeof hex, "%08x", built.rows.at(1).storedStart);
    const std::string name = hex;

    const auto first = romdig("sample.v64", "2");
    EXPECT_EQ(first.status, 0);
    EXPECT_NE(first.output.find(" bytes)\nDecompressing " + name + "...\nPhase 1 complete.\n"), std::string::npos);
    // Block file "<name> 0" holds the whole decoded data.
    EXPECT_EQ(readBytes(name + " 0"), data);
    EXPECT_TRUE(std::filesystem::exists(name + ".zdata"));  // its stored bytes begin "Yaz0"
    // After the rename the bare-named file is gone.
    EXPECT_FALSE(std::filesystem::exists(name));

    // With the block file removed, the rerun has to unpack again from name.zdata.
    std::filesystem::remove(name + " 0");
    const auto again = romdig("sample.v64", "2");
    EXPECT_NE(again.output.find("File " + name + ".zdata already exists but has not been decompressed.\n"
                                "Decompressing " + name + ".zdata...\n"),
              std::string::npos);
    EXPECT_EQ(readBytes(name + ".zdata 0"), data);
}

TEST(SampleImage, BlockFileThatCannotBeCreatedEndsTheProcess) {
    ScratchDir dir;
    const auto resources = smallSet();
    writeBytes("sample.z64", romgen::buildRom(resources, {}).image);
    std::size_t firstCompressed = 0;
    while (!resources[firstCompressed].compressed) ++firstCompressed;
    const std::string file = resourceFileName(resources[firstCompressed].name);
    // A directory where the first block file would go makes creating that file fail.
    std::filesystem::create_directory(file + " 0");

    const auto run = romdig("sample.z64");
    EXPECT_EQ(run.status, 255);
    const std::string last =
        "Decompressing " + file + "...\nCould not create file " + file + " 0.  Extraction stopped.\n";
    ASSERT_GE(run.output.size(), last.size());
    EXPECT_EQ(run.output.substr(run.output.size() - last.size()), last);
    // The run stops before phase 3, so no table file is written.
    EXPECT_FALSE(std::filesystem::exists("sample.db"));
}

}  // namespace
}  // namespace romdig
