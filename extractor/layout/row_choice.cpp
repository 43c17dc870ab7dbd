/*
 * Turns a --rows list, or an original image's table, into a compress flag per table row.
 * parseRowList splits comma-separated items into inclusive index ranges. chooseRowsByIndex maps
 * those indices through virtual-start order to table rows and stops with an error at the first
 * out-of-range or absent row. chooseRowsLike walks the original's rows and, for each compressed
 * one, finds the image row with the same start and end, or else one with data at the same start.
 * It collects a warning for each miss instead of failing.
 */
#include "layout/row_choice.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "layout/compressor.h"

namespace romdig {
namespace {


std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Accepts only a whole decimal number once blanks are trimmed: "12a", "" and "-3" give nothing,
// and so does a value too large for size_t.
std::optional<std::size_t> parseIndex(std::string_view text) {
    text = trimmed(text);
    std::size_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string rangeText(const FileTableRow& row) { return upperHex8(row.start) + "-" + upperHex8(row.end); }

}  // namespace

std::optional<std::vector<RowRange>> parseRowList(std::string_view text) {
    std::vector<RowRange> ranges;
    for (;;) {
        const std::size_t comma = text.find(',');
        // With no comma left, substr takes the rest of the text. An empty item, as in "1,,2" or
        // after a trailing comma, fails parseIndex.
        const std::string_view item = text.substr(0, comma);
        const std::size_t dash = item.find('-');
        const auto first = parseIndex(item.substr(0, dash));
        // No dash means a single index: "7" gives {7, 7}, while "5-3" is rejected below.
        const auto last = dash == std::string_view::npos ? first : parseIndex(item.substr(dash + 1));
        if (!first || !last || *last < *first) return std::nullopt;
        ranges.push_back({*first, *last});
        if (comma == std::string_view::npos) return ranges;
        text.remove_prefix(comma + 1);
    }
}

RowChoice chooseRowsByIndex(const LayoutTable& table, const std::vector<RowRange>& ranges) {
    RowChoice choice;
    choice.compress.assign(table.rows.size(), false);
    // order[i] is the table index of the i-th row by virtual start, so the given indices count in
    // that order, not in table order.
    const std::vector<std::size_t> order = virtualStartOrder(table);
    for (const RowRange& range : ranges) {
        if (range.last >= order.size()) {
            // The error names the first index past the end: range 3-9 in a 5-row table reports row
            // 5, and range 7-9 reports row 7.
            const std::size_t bad = std::max(range.first, order.size());
            choice.error = "--rows: row " + std::to_string(bad) + " is out of range; the table has " +
                           std::to_string(order.size()) + " rows, 0 to " + std::to_string(order.size() - 1);
            return choice;
        }
        for (std::size_t index = range.first; index <= range.last; ++index) {
            const FileTableRow& row = table.rows[order[index]];
            if (isAbsentRow(row)) {
                choice.error = "--rows: row " + std::to_string(index) + " (" + rangeText(row) +
                               ") has no data in the image and cannot be compressed";
                return choice;
            }
            // An index named twice, or in overlapping ranges, just sets the flag again.
            choice.compress[order[index]] = true;
        }
    }
    return choice;
}

RowChoice chooseRowsLike(const LayoutTable& table, const LayoutTable& original) {
    RowChoice choice;
    choice.compress.assign(table.rows.size(), false);
    // Rows with the same start and end (empty ones, say) pair up in table order: the
    // k-th such row of the original with the k-th of the image.
    using Span = std::pair<std::uint32_t, std::uint32_t>;
    // Every image row goes in by its exact span, absent rows included, in table order.
    std::map<Span, std::vector<std::size_t>> sameSpan;
    std::multimap<std::uint32_t, std::size_t> byStart;  // rows with data; equal starts in table order
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const FileTableRow& row = table.rows[i];
        sameSpan[{row.start, row.end}].push_back(i);
        if (!isAbsentRow(row)) byStart.emplace(row.start, i);
    }
    std::map<Span, std::size_t> seen;
    bool anyCompressed = false;
    for (std::size_t k = 0; k < original.rows.size(); ++k) {
        const FileTableRow& wanted = original.rows[k];
        // ordinal counts the earlier original rows with this span, uncompressed ones included, so
        // the k-th original row pairs with the k-th image row even when only later ones are
        // compressed.
        const std::size_t ordinal = seen[{wanted.start, wanted.end}]++;
        if (!isCompressedRow(wanted)) continue;
        std::optional<std::size_t> match;
        if (const auto same = sameSpan.find({wanted.start, wanted.end}); same != sameSpan.end() && ordinal < same->second.size())
            match = same->second[ordinal];
        else if (const auto started = byStart.find(wanted.start); started != byStart.end())
            match = started->second;
        // A span match can land on an absent image row; that counts as a miss too.
        if (!match || isAbsentRow(table.rows[*match])) {
            choice.warnings.push_back("the original's row " + std::to_string(k) + " (" + rangeText(wanted) +
                                      ") is compressed, but the image has no row with data there; the output will differ");
            continue;
        }
        choice.compress[*match] = true;
        anyCompressed = true;
    }
    // Reached only when nothing matched and no miss was warned, which means the original has no
    // compressed row at all.
    if (!anyCompressed && choice.warnings.empty())
        choice.warnings.push_back("the original has no compressed rows, so none is compressed");
    return choice;
}

}  // namespace romdig
