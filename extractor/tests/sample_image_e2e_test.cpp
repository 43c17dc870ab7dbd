// romdig over images from the sample builder, compressed rows included.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "naming.h"
#include "process.h"
#include "sample_rom.h"
#include "test_support.h"

namespace romdig {
namespace {

using test::ByteVector;
using test::readBytes;
using test::runProcess;
using test::ScratchDir;
using test::writeBytes;

test::ProcessResult romdig(const std::string& image, const std::string& input = "") {
    return runProcess(ROMDIG_PATH, {image}, input);
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::vector<romgen::Resource> smallSet() {
    auto resources = romgen::defaultResources(5, true, 60, 2u << 20);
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
        if (!r.compressed) {
            if (!swapped) {
                EXPECT_EQ(readBytes(file), r.data) << file;
            }
            continue;
        }
        std::map<unsigned long, std::string> blocks;
        for (const auto& entry : std::filesystem::directory_iterator(".")) {
            const std::string name = entry.path().filename().string();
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
    ASSERT_GT(compressed, 10u);

    const auto first = romdig("sample.z64");
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(count(first.output, "Decompressing "), compressed);
    EXPECT_EQ(count(first.output, "File successfully exported: "), resources.size());
    expectResourcesExtracted(resources, false);

    const auto again = romdig("sample.z64");
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(count(again.output, "already exists but has not been decompressed.\n"), compressed);
    EXPECT_EQ(count(again.output, "already exists and has proper filesize.  File skipped.\n"),
              resources.size() - compressed);
    EXPECT_EQ(count(again.output, "Decompressing "), compressed);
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

TEST(SampleImage, BlockFileThatCannotBeCreatedEndsTheProcess) {
    ScratchDir dir;
    const auto resources = smallSet();
    writeBytes("sample.z64", romgen::buildRom(resources, {}).image);
    std::size_t firstCompressed = 0;
    while (!resources[firstCompressed].compressed) ++firstCompressed;
    const std::string file = resourceFileName(resources[firstCompressed].name);
    std::filesystem::create_directory(file + " 0");

    const auto run = romdig("sample.z64");
    EXPECT_EQ(run.status, 255);
    const std::string last = "Decompressing " + file + "...\n";
    ASSERT_GE(run.output.size(), last.size());
    EXPECT_EQ(run.output.substr(run.output.size() - last.size()), last);
    EXPECT_FALSE(std::filesystem::exists("sample.db"));
}

}  // namespace
}  // namespace romdig
