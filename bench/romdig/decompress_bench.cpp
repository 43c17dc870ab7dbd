// Decompressing the builder's 64 MB image against the sum of its parts measured in the
// same run: reading the image once, decoding every block in memory, writing the
// output once. Also the command's peak memory against input + output + 16 MB.
// Then an image whose 20,000 rows all store one block at overlapping addresses,
// against decoding that block once and writing the output: the block is decoded once
// and each output byte written once, however many rows there are.
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

#include "bench_support.h"
#include "decompressor.h"
#include "files.h"
#include "image.h"
#include "row_blocks.h"
#include "sample_rom.h"

namespace {

constexpr std::uint64_t imageBytes = 64ull << 20;

struct Setup {
    std::filesystem::path root, image, output, plainOutput, overlapping;
    std::uint64_t outputBytes = 0;
    long peakKiB = 0;
};

// 20,000 compressed rows over one block that decodes to 32 MB of runs, row k starting
// 16 bytes after row k-1, behind a plain first row the table search stops at.
std::vector<std::uint8_t> overlappingRowsImage() {
    constexpr std::uint32_t rows = 20000, decoded = 32u << 20, tableAt = 0x1000;
    std::vector<std::uint8_t> stream;
    std::uint32_t made = 0;
    while (made < decoded) {
        // A code byte with one literal, then seven runs of 273 repeating it.
        stream.push_back(0x80);
        stream.push_back(static_cast<std::uint8_t>(made / 4096));
        ++made;
        for (int k = 0; k < 7; ++k) stream.insert(stream.end(), {0x00, 0x00, 0xFF});
        made += 7 * 273;
    }
    const std::uint32_t tableEnd = tableAt + 16 * (rows + 2);
    const std::uint32_t plainAt = (tableEnd + 0xFFF) / 0x1000 * 0x1000;
    const std::uint32_t blockAt = plainAt + 16;
    const std::uint32_t blockEnd = blockAt + 16 + static_cast<std::uint32_t>(stream.size());
    std::vector<std::uint8_t> image((blockEnd + 0xFFF) / 0x1000 * 0x1000, 0);
    romdig::writeBigEndian32(image.data(), 0x80371240);
    auto row = [&](std::uint32_t index, std::uint32_t start, std::uint32_t end, std::uint32_t storedStart,
                   std::uint32_t storedEnd) {
        std::uint8_t* at = image.data() + tableAt + 16 * index;
        for (std::uint32_t word : {start, end, storedStart, storedEnd}) {
            romdig::writeBigEndian32(at, word);
            at += 4;
        }
    };
    row(0, plainAt, plainAt + 16, plainAt, 0);
    for (std::uint32_t k = 1; k <= rows; ++k) row(k, blockAt + 16 * k, blockAt + 16 * k + decoded, blockAt, blockEnd);
    std::copy_n("Yaz0", 4, image.begin() + blockAt);
    romdig::writeBigEndian32(image.data() + blockAt + 4, decoded);
    std::copy(stream.begin(), stream.end(), image.begin() + blockAt + 16);
    return image;
}

Setup& setup() {
    static Setup s = [] {
        Setup made;
        made.root = bench::makeScratchDir("decompress-bench");
        made.image = made.root / "game.z64";
        made.output = made.root / "game.decompressed.z64";
        made.plainOutput = made.root / "plain.z64";
        made.overlapping = made.root / "overlapping.z64";
        romgen::Layout layout;
        layout.imageSize = imageBytes;
        layout.bootCode = romdig::CicKind::cic6102;
        const auto resources = romgen::defaultResources(11, true, romgen::defaultCount, imageBytes);
        bench::writeWholeFile(made.image, romgen::buildRom(resources, layout).image);
        bench::writeWholeFile(made.overlapping, overlappingRowsImage());
        return made;
    }();
    return s;
}

// Each run writes 82 MB: flush the earlier runs' dirty pages outside the timing, so
// that no run pays for another's writeback.
void settleDisk() { ::sync(); }

void decompressTimed(benchmark::State& state, const std::filesystem::path& image, bool trackPeak) {
    auto& s = setup();
    for (auto _ : state) {
        // A new output each time, as in a user's run without --force.
        state.PauseTiming();
        std::filesystem::remove(s.output);
        settleDisk();
        state.ResumeTiming();
        const auto run = bench::runChild(ROMDIG_PATH, {"decompress", image.string(), "-o", s.output.string()}, s.root, "");
        if (run.status != 0) state.SkipWithError("decompress failed");
        if (trackPeak) s.peakKiB = std::max(s.peakKiB, run.peakKiB);
    }
    if (trackPeak) s.outputBytes = std::filesystem::file_size(s.output);
}

// The same work with nothing around it: one read, every row's blocks decoded into one
// output buffer at its address (a block shared by several rows only once), one write.
void readDecodeWrite(benchmark::State& state, const std::filesystem::path& imagePath) {
    auto& s = setup();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(s.plainOutput);
        settleDisk();
        state.ResumeTiming();
        const auto image = *romdig::readFile(imagePath.string());
        const auto table = *romdig::findLayoutTable(image);
        std::uint32_t end = 0;
        for (const auto& row : table.rows) end = std::max(end, row.end);
        std::vector<std::uint8_t> out(end + romdig::rowDecodeSpill);
        std::vector<std::uint8_t> scratch, copy;
        std::uint32_t lastStored = 0;
        for (const auto& row : table.rows) {
            const std::uint32_t length = row.end - row.start;
            if (romdig::isCompressedRow(row)) {
                if (row.storedStart == lastStored) continue;
                lastStored = row.storedStart;
                const auto stored = romdig::rowStoredBytes(image, row, romdig::ByteOrder::bigEndian, copy);
                romdig::decodeRowBlocks(stored, row.storedStart, out.data() + row.start, length, scratch);
            } else if (!romdig::isAbsentRow(row)) {
                std::copy_n(image.data() + row.storedStart, length, out.data() + row.start);
            }
        }
        const int fd = ::open(s.plainOutput.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd < 0 || ::write(fd, out.data(), end) != static_cast<ssize_t>(end)) state.SkipWithError("write failed");
        ::close(fd);
    }
}

void romdigDecompress(benchmark::State& state) { decompressTimed(state, setup().image, true); }
void sumOfParts(benchmark::State& state) { readDecodeWrite(state, setup().image); }
void overlappingRows(benchmark::State& state) { decompressTimed(state, setup().overlapping, false); }
void overlappingSumOfParts(benchmark::State& state) { readDecodeWrite(state, setup().overlapping); }

BENCHMARK(romdigDecompress)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(sumOfParts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(overlappingRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(overlappingSumOfParts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    setup();  // the images are built before anything is timed
    const int status = bench::runWithRatios(
        argc, argv, {{"romdigDecompress", "sumOfParts"}, {"overlappingRows", "overlappingSumOfParts"}});
    const auto& s = setup();
    const double mb = 1048576.0;
    std::printf("decompress peak memory %.1f MB; target at most input %.1f MB + output %.1f MB + 16 MB = %.1f MB\n",
                s.peakKiB / 1024.0, imageBytes / mb, s.outputBytes / mb, (imageBytes + s.outputBytes) / mb + 16);
    std::filesystem::remove_all(s.root);
    return status;
}
