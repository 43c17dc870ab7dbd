#include "decompressor.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "yaz0.h"

namespace romdig {
namespace {

constexpr std::uint32_t absentWord = 0xFFFFFFFF;
constexpr std::uint64_t endAlignment = 0x4000;
constexpr std::uint64_t fillAlignment = 0x1000;
constexpr std::size_t yaz0HeaderSize = 16;
// How far past a block's end a decode may store: a last run's overshoot plus wide stores.
constexpr std::size_t decodeSpill = 288;

std::uint64_t roundUp(std::uint64_t value, std::uint64_t alignment) { return (value + alignment - 1) / alignment * alignment; }

bool isAllZero(const FileTableRow& row) {
    return row.start == 0 && row.end == 0 && row.storedStart == 0 && row.storedEnd == 0;
}

std::string hex8(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%08llx", static_cast<unsigned long long>(value));
    return text;
}

struct Damage {
    std::size_t row;
    std::string what;
};

// The end of the laid-out image: normally the last row's end address, but never
// short of a row that writes, so no row's bytes are lost.
std::uint64_t layoutEnd(const LayoutTable& table) {
    std::uint64_t end = table.rows.empty() ? 0 : table.rows.back().end;
    for (const auto& row : table.rows) {
        if (!isAbsentRow(row) && row.end > row.start) end = std::max<std::uint64_t>(end, row.end);
    }
    return end;
}

std::optional<Damage> decodeRow(Bytes image, const FileTableRow& row, std::size_t index, std::vector<std::uint8_t>& out) {
    const std::uint32_t length = row.end - row.start;
    const std::uint64_t storedStart = row.storedStart;
    if (row.storedEnd < row.storedStart || storedStart + yaz0HeaderSize > image.size() ||
        row.storedEnd - row.storedStart < yaz0HeaderSize)
        return Damage{index, "its Yaz0 block at " + hex8(storedStart) + " lies outside the image"};
    const std::uint8_t* block = image.data() + storedStart;
    if (std::memcmp(block, "Yaz0", 4) != 0) return Damage{index, "no Yaz0 block at " + hex8(storedStart)};
    const std::uint32_t declared = readBigEndian32(block + 4);
    const std::uint64_t streamEnd = std::min<std::uint64_t>(row.storedEnd, image.size());
    const auto streamLength = static_cast<std::int32_t>(
        std::min<std::uint64_t>(streamEnd - storedStart - yaz0HeaderSize, std::numeric_limits<std::int32_t>::max()));

    // The decoder may store scratch bytes past the block's end: keep what later rows find there.
    const std::size_t spillEnd = std::min<std::size_t>(out.size(), std::size_t{row.end} + decodeSpill);
    std::array<std::uint8_t, decodeSpill> kept;
    const std::size_t keptBytes = spillEnd - row.end;
    std::memcpy(kept.data(), out.data() + row.end, keptBytes);
    const Yaz0Result r = decodeYaz0(block + yaz0HeaderSize, streamLength, out.data() + row.start,
                                    static_cast<std::int32_t>(spillEnd - row.start),
                                    static_cast<std::int32_t>(std::min(declared, length)));
    std::memcpy(out.data() + row.end, kept.data(), keptBytes);

    if (r.bytesWritten < static_cast<std::int64_t>(length))
        return Damage{index, "damaged Yaz0 block at " + hex8(storedStart) + ": " + std::to_string(r.bytesWritten) +
                                 " of " + std::to_string(length) + " bytes decoded"};
    return std::nullopt;
}

bool writesBytes(const FileTableRow& row) { return !isAbsentRow(row) && row.end > row.start; }

// Every row now maps its resource where it stands.
void rewriteTable(const LayoutTable& table, std::vector<std::uint8_t>& out) {
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const std::uint64_t at = std::uint64_t{table.offset} + 16 * i;
        if (at + 16 > out.size()) break;
        const FileTableRow& row = table.rows[i];
        const FileTableRow laidOut = isAbsentRow(row) ? row : FileTableRow{row.start, row.end, row.start, 0};
        writeBigEndian32(out.data() + at, laidOut.start);
        writeBigEndian32(out.data() + at + 4, laidOut.end);
        writeBigEndian32(out.data() + at + 8, laidOut.storedStart);
        writeBigEndian32(out.data() + at + 12, laidOut.storedEnd);
    }
}

// Below the lowest start of the rows still to come, and below the table until it is
// rewritten, the output is final. Tables list their rows by address, so this front
// moves up row by row and the hashes can follow it.
class FinalFront {
public:
    FinalFront(const LayoutTable& table, std::vector<std::uint8_t>& out, const FinalPrefixObserver& observer)
        : table_(table), out_(out), observer_(observer), lowestStartFrom_(table.rows.size() + 1, out.size()) {
        for (std::size_t i = table.rows.size(); i-- > 0;) {
            const FileTableRow& row = table.rows[i];
            lowestStartFrom_[i] = writesBytes(row) ? std::min<std::uint64_t>(lowestStartFrom_[i + 1], row.start)
                                                   : lowestStartFrom_[i + 1];
        }
        tableEnd_ = std::min<std::uint64_t>(std::uint64_t{table.offset} + 16 * table.rows.size(), out.size());
    }

    // Rows before `nextRow` are laid out.
    void settle(std::size_t nextRow) {
        const std::uint64_t front = lowestStartFrom_[nextRow];
        if (!tableRewritten_ && front >= tableEnd_) {
            rewriteTable(table_, out_);
            tableRewritten_ = true;
        }
        const std::uint64_t finalBytes = tableRewritten_ ? front : std::min<std::uint64_t>(front, table_.offset);
        if (observer_ && (finalBytes > reported_ || finalBytes == out_.size())) {
            reported_ = finalBytes;
            observer_(out_, static_cast<std::size_t>(finalBytes));
        }
    }

private:
    const LayoutTable& table_;
    std::vector<std::uint8_t>& out_;
    const FinalPrefixObserver& observer_;
    std::vector<std::uint64_t> lowestStartFrom_;  // by row index; the output's size past the last
    std::uint64_t tableEnd_ = 0;
    std::uint64_t reported_ = 0;
    bool tableRewritten_ = false;
};

std::optional<Damage> layOutRows(Bytes image, const LayoutTable& table, std::vector<std::uint8_t>& out,
                                 const FinalPrefixObserver& observer) {
    FinalFront front(table, out, observer);
    front.settle(0);
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const FileTableRow& row = table.rows[i];
        if (row.end < row.start && !isAbsentRow(row)) return Damage{i, "it ends before it starts"};
        if (writesBytes(row)) {
            if (isCompressedRow(row)) {
                if (auto damage = decodeRow(image, row, i, out)) return damage;
            } else {
                const std::uint64_t length = row.end - row.start;
                if (std::uint64_t{row.storedStart} + length > image.size())
                    return Damage{i, "its bytes at " + hex8(row.storedStart) + " run past the end of the image"};
                std::memcpy(out.data() + row.start, image.data() + row.storedStart, length);
            }
        }
        front.settle(i + 1);
    }
    return std::nullopt;
}

}  // namespace

bool isAbsentRow(const FileTableRow& row) { return row.storedStart == absentWord && row.storedEnd == absentWord; }

bool isCompressedRow(const FileTableRow& row) { return !isAbsentRow(row) && row.storedEnd != 0; }

std::optional<LayoutTable> findLayoutTable(Bytes image) {
    const NameDatabase names = findNameDatabase(image, ByteOrder::bigEndian);
    const auto match = findFileTable(image, ByteOrder::bigEndian, names.position);
    if (!match) return std::nullopt;
    LayoutTable table;
    table.offset = *match;
    if (*match >= 16) {
        const FileTableRow before = readTableRow(image, *match - 16, ByteOrder::bigEndian);
        if (before.start == 0 && before.storedStart == 0 && before.storedEnd == 0 && before.end != 0) table.offset -= 16;
    }
    for (std::uint64_t at = table.offset; at + 16 <= image.size(); at += 16) {
        const FileTableRow row = readTableRow(image, static_cast<std::int64_t>(at), ByteOrder::bigEndian);
        if (isAllZero(row)) break;
        table.rows.push_back(row);
        if (isAbsentRow(row)) ++table.absentRows;
        else if (isCompressedRow(row)) ++table.compressedRows;
    }
    return table;
}

DecompressedImage decompressImage(Bytes image, const LayoutTable& table, std::uint64_t maxSize,
                                  const FinalPrefixObserver& observer) {
    DecompressedImage result;
    const std::uint64_t endAddress = layoutEnd(table);
    const std::uint64_t end = roundUp(endAddress, endAlignment);
    const std::size_t lastRow = table.rows.empty() ? 0 : table.rows.size() - 1;
    const bool anyCompressed = std::any_of(table.rows.begin(), table.rows.end(), isCompressedRow);
    if (end > maxSize) {
        std::size_t row = lastRow;
        for (std::size_t i = 0; i < table.rows.size(); ++i) {
            if (table.rows[i].end == endAddress) row = i;
        }
        result.damagedRow = row;
        result.damage = "its end address " + hex8(endAddress) + " lies beyond the largest image, " + hex8(maxSize);
        return result;
    }
    auto& out = result.bytes;
    try {
        if (!anyCompressed) {
            out.assign(image.begin(), image.end());
            if (out.size() < end) out.resize(end, 0);
        } else {
            out.assign(end, 0);
        }
    } catch (const std::bad_alloc&) {
        result.damagedRow = lastRow;
        result.damage = "there is no memory for an image of " + std::to_string(end) + " bytes";
        out.clear();
        return result;
    }
    // No row writes past the end address, so the fill can come first and the rows
    // then finish the output front to back.
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(std::min(roundUp(endAddress, fillAlignment), end)),
              out.begin() + static_cast<std::ptrdiff_t>(end), std::uint8_t{0xFF});
    if (!anyCompressed) {
        if (observer) observer(out, out.size());
        return result;
    }
    if (auto damage = layOutRows(image, table, out, observer)) {
        result.damagedRow = damage->row;
        result.damage = std::move(damage->what);
    }
    return result;
}

}  // namespace romdig
