// Which rows compress turns into Yaz0 blocks: named by index, or as an original image has them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decompressor.h"

namespace romdig {

struct RowRange {
    std::size_t first = 0, last = 0;  // inclusive
    bool operator==(const RowRange&) const = default;
};

// "0-1,3,5-9": decimal indices and inclusive ranges, separated by commas, blanks
// around them allowed. Nothing for any other text.
std::optional<std::vector<RowRange>> parseRowList(std::string_view text);

struct RowChoice {
    std::vector<bool> compress;  // by table index
    std::string error;           // set when no choice can be made
    std::vector<std::string> warnings;
};

// Indices count rows in virtual-start order, the header row included, as the
// decompilation projects number their table's rows. An index past the last row, or
// one naming a row without data, is an error.
RowChoice chooseRowsByIndex(const LayoutTable& table, const std::vector<RowRange>& ranges);

// The rows `original` stores compressed (word 4 neither 0 nor FFFFFFFF), matched by
// virtual start: to the row with the same start and end (the k-th of several such to
// the k-th), else to the first with the same start. A compressed row of `original`
// with no row with data in `table` to match is a warning, and so is an original with
// no compressed row at all (a decompressed image given by mistake, say).
RowChoice chooseRowsLike(const LayoutTable& table, const LayoutTable& original);

}  // namespace romdig
