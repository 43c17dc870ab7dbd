/*
 * Lays out resized rows for pack and handles the image's trailing fill. placeRows first finds the
 * end of all existing row data. It then settles every resize that fits at its old start, moving
 * that end past them. Only after that does it append the rest one after another at 16-aligned
 * places that skip the fixed ranges. When a placed row ends past the given image size, the output
 * size grows in 4 MiB steps. detectPadding reads at most the last 256 bytes to tell a counting
 * fill from a constant one, and fillPadding writes either kind back from a given offset.
 */
#include "layout/pack_layout.h"

#include <algorithm>

namespace romdig {
namespace {

constexpr std::uint64_t rowAlignment = 16;
// 4u << 20 is 4194304 bytes: a row ending at 0x01000001 past a 16 MiB image gives a size of
// 0x01400000.
constexpr std::uint64_t growthStep = 4u << 20;
constexpr std::size_t paddingProbe = 256;

}  // namespace

PackLayout placeRows(std::span<const std::optional<ByteRange>> rows, std::span<const ByteRange> fixed,
                     std::span<const RowResize> resizes, std::uint64_t imageSize) {
    PackLayout layout;
    // dataEnd starts at the furthest end of any present row, so no mover lands on existing data.
    std::uint64_t dataEnd = 0;
    for (const auto& range : rows) {
        if (range) dataEnd = std::max(dataEnd, range->end);
    }
    const auto hitsFixed = [&](const ByteRange& wanted) -> const ByteRange* {
        for (const ByteRange& f : fixed) {
            if (f.overlaps(wanted)) return &f;
        }
        return nullptr;
    };
    const auto fitsInPlace = [&](std::size_t row, const ByteRange& wanted) {
        // The limit is the old end rounded up to 16: a row at 0x1000 ending at 0x1234 may grow to
        // end at 0x1240 without moving. A row absent from `rows` never stays.
        if (!rows[row] || wanted.end > roundUp(rows[row]->end, rowAlignment) || hitsFixed(wanted)) return false;
        for (std::size_t other = 0; other < rows.size(); ++other) {
            // Other rows' old ranges count here even when those rows are moving too.
            if (other != row && rows[other] && rows[other]->overlaps(wanted)) return false;
        }
        return true;
    };

    // First every row that stays, so that the movers go after all of them.
    std::vector<bool> stays(resizes.size());
    layout.placed.resize(resizes.size());
    for (std::size_t i = 0; i < resizes.size(); ++i) {
        const RowResize& resize = resizes[i];
        // An absent row has no old start, so it gets 0 and fitsInPlace rejects it: it always
        // moves.
        const std::uint64_t start = rows[resize.row] ? rows[resize.row]->start : 0;
        const std::uint64_t end = start + resize.length;
        const ByteRange wanted{start, resize.compressed ? roundUp(end, rowAlignment) : end};
        stays[i] = fitsInPlace(resize.row, wanted);
        if (stays[i]) {
            layout.placed[i] = {resize.row, wanted.start, wanted.end, false};
            // Raising dataEnd past each stayer before any mover is placed keeps movers clear of
            // rows that grew in place.
            dataEnd = std::max(dataEnd, wanted.end);
        }
    }
    for (std::size_t i = 0; i < resizes.size(); ++i) {
        if (stays[i]) continue;
        const RowResize& resize = resizes[i];
        ByteRange wanted{roundUp(dataEnd, rowAlignment), 0};
        for (;;) {
            wanted.end = wanted.start + resize.length;
            if (resize.compressed) wanted.end = roundUp(wanted.end, rowAlignment);
            const ByteRange* obstacle = hitsFixed(wanted);
            if (!obstacle) break;
            // Jump past the obstacle and try again, since the new range may hit another fixed
            // range. With fixed [0x2000, 0x2100) and wanted [0x1FF0, 0x2010), the next try starts
            // at 0x2100.
            wanted.start = roundUp(obstacle->end, rowAlignment);
        }
        layout.placed[i] = {resize.row, wanted.start, wanted.end, true};
        // The next mover starts after this one, so movers follow each other in resize order.
        dataEnd = wanted.end;
    }
    layout.size = imageSize;
    for (const PlacedRow& placed : layout.placed) {
        // Each row past the current size raises it to its own end rounded up, so the final size
        // covers the furthest row.
        if (placed.end > layout.size) layout.size = roundUp(placed.end, growthStep);
    }
    return layout;
}

Padding detectPadding(Bytes image) {
    // An empty image gives the default: a constant fill of 0.
    if (image.empty()) return {};
    const std::size_t probe = std::min(image.size(), paddingProbe);
    const std::size_t from = image.size() - probe;
    // A single trailing byte is never taken as counting.
    bool counting = probe > 1, constant = true;
    for (std::size_t i = from; i < image.size(); ++i) {
        // Counting means each byte holds its own offset mod 256: offset 0x1FF holds 0xFF.
        counting = counting && image[i] == static_cast<std::uint8_t>(i);
        constant = constant && image[i] == image.back();
    }
    if (counting) return {Padding::Kind::counting, 0};
    if (constant) return {Padding::Kind::constant, image.back()};
    // Neither kind matched: a constant fill of zeros.
    return {};
}

void fillPadding(std::span<std::uint8_t> bytes, std::uint64_t from, Padding padding) {
    // An offset at or past the end leaves nothing to fill.
    if (from >= bytes.size()) return;
    if (padding.kind == Padding::Kind::constant) {
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(), padding.value);
        return;
    }
    // Offsets count from the start of `bytes`, so a counting fill continues the image's own
    // sequence.
    for (std::uint64_t i = from; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
}

}  // namespace romdig
