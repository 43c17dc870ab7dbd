#include "progress.h"

#include <algorithm>
#include <ostream>

namespace romdig {

namespace {
constexpr int cellCount = 50;
}

ProgressBar::ProgressBar(std::ostream& out, CellStyle style) : out_(out) {
    if (style == CellStyle::hidden) {
        draws_.assign(cellCount + 1, std::string());
        return;
    }
    backspaces_.assign(cellCount, '\b');
    const std::string emptyCell = style == CellStyle::utf8 ? "\xE2\x96\x92" : "\xB1";
    const std::string filledCell = style == CellStyle::utf8 ? "\xE2\x96\x88" : "\xDB";
    // Each draw moves back over the old bar, then prints all 50 cells.
    for (int filled = 0; filled <= cellCount; ++filled) {
        std::string draw = backspaces_;
        for (int i = 0; i < cellCount; ++i) draw += i < filled ? filledCell : emptyCell;
        draws_.push_back(std::move(draw));
    }
}

void ProgressBar::update(int filled) {
    if (filled > lastDrawn_) out_ << draws_[static_cast<std::size_t>(std::min(filled, cellCount))];
    lastDrawn_ = filled;
}

void ProgressBar::updateScan(std::int64_t offset, std::uint32_t size) {
    if (offset < nextScanCheck_) return;
    update(scanCells(offset, size));
    // The count cannot grow before the offset reaches (count + 1) / 50 of the size;
    // stop short of that by a margin far wider than any rounding of the formula.
    nextScanCheck_ = (std::int64_t(lastDrawn_) + 1) * size / cellCount - 64;
}

void ProgressBar::erase() { out_ << backspaces_; }

int ProgressBar::scanCells(std::int64_t offset, std::uint32_t size) {
    return static_cast<int>(static_cast<double>(offset) / static_cast<double>(size) * 50);
}

int ProgressBar::copyCells(std::int64_t index, std::int32_t length) {
    // Truncate the percentage first, then halve: byte 58 of 100 gives 28, not 29.
    return static_cast<int>(static_cast<double>(index) / static_cast<double>(length) * 100) / 2;
}

void ProgressBar::runCopy(std::int32_t length) {
    // copyCells is monotone in the index, so each new count starts a run of equal
    // counts; jump to the first index past the run instead of walking through it.
    std::int64_t index = 0;
    while (index < length) {
        const int cells = copyCells(index, length);
        update(cells);
        std::int64_t next = ((std::int64_t(cells) + 1) * 2 * length + 99) / 100;
        if (next <= index) next = index + 1;
        while (next - 1 > index && copyCells(next - 1, length) > cells) --next;
        while (next < length && copyCells(next, length) <= cells) ++next;
        index = next;
    }
}

}  // namespace romdig
