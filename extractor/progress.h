// The 50-cell console progress bar, drawn in place and redrawn only when it grows.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace romdig {

// Code page 437 bytes (177 empty, 219 filled) or their UTF-8 look-alikes; a hidden
// bar prints nothing at all.
enum class CellStyle { codePage437, utf8, hidden };

class ProgressBar {
public:
    ProgressBar(std::ostream& out, CellStyle style);

    void restart() {
        lastDrawn_ = -1;
        nextScanCheck_ = INT64_MIN;
    }
    // Draws `filled` cells when that exceeds the last drawn count.
    void update(int filled);
    // update(scanCells(offset, size)) for a scan that walks up through the image,
    // without the division at every step.
    void updateScan(std::int64_t offset, std::uint32_t size);
    // Moves the cursor back over the bar; the next message overwrites it.
    void erase();

    // Cells for a scan at `offset` of an image of `size` bytes.
    static int scanCells(std::int64_t offset, std::uint32_t size);
    // Cells after byte `index` of a copy of `length` bytes.
    static int copyCells(std::int64_t index, std::int32_t length);

    // Runs the updates a byte-by-byte copy of `length` bytes would make, without
    // visiting every byte: the first index of each new cell count is found directly.
    void runCopy(std::int32_t length);

private:
    std::ostream& out_;
    std::string backspaces_;
    std::vector<std::string> draws_;  // what a draw with 0 to 50 filled cells prints
    int lastDrawn_ = -1;
    std::int64_t nextScanCheck_ = INT64_MIN;
};

}  // namespace romdig
