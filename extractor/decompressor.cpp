#include "decompressor.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <new>
#include <utility>

#include "coverage.h"
#include "platform/memory.h"
#include "row_blocks.h"

namespace romdig {
namespace {

constexpr std::uint32_t absentWord = 0xFFFFFFFF;
constexpr std::uint64_t endAlignment = 0x4000;
constexpr std::uint64_t fillAlignment = 0x1000;
constexpr std::uint64_t rowSize = 16;
// Decoded bytes kept at once for rows that store the same bytes as a later row, at most.
constexpr std::uint64_t sharedDecodeBudget = maxDecompressedSize;

bool isAllZero(const FileTableRow& row) {
    return row.start == 0 && row.end == 0 && row.storedStart == 0 && row.storedEnd == 0;
}

bool writesBytes(const FileTableRow& row) { return !isAbsentRow(row) && row.end > row.start; }

// The end of the laid-out rows: normally the last row's end address, but never
// short of a row that writes, so no row's bytes are lost.
std::uint64_t rowsEnd(const LayoutTable& table) {
    std::uint64_t end = table.rows.empty() ? 0 : table.rows.back().end;
    for (const auto& row : table.rows) {
        if (writesBytes(row)) end = std::max<std::uint64_t>(end, row.end);
    }
    return end;
}

// With no compressed row no bytes move and the table keeps pointing at each plain row's
// stored bytes: the padding must start after them. Otherwise 0.
std::uint64_t storedEnd(const LayoutTable& table) {
    std::uint64_t end = 0;
    if (table.compressedRows > 0) return end;
    for (const auto& row : table.rows) {
        if (writesBytes(row)) end = std::max(end, std::uint64_t{row.storedStart} + (row.end - row.start));
    }
    return end;
}

void writeTable(const LayoutTable& written, std::uint8_t* out) {
    std::uint8_t* at = out + written.offset;
    for (const FileTableRow& row : written.rows) {
        writeBigEndian32(at, row.start);
        writeBigEndian32(at + 4, row.end);
        writeBigEndian32(at + 8, row.storedStart);
        writeBigEndian32(at + 12, row.storedEnd);
        at += rowSize;
    }
    std::memset(at, 0, rowSize);
}

// Counts the non-zero bytes of image[from, to) that differ from `value`, which the
// output holds there instead.
void countDropped(Bytes image, std::uint64_t from, std::uint64_t to, std::uint8_t value, DecompressedImage& result) {
    to = std::min<std::uint64_t>(to, image.size());
    for (std::uint64_t p = from; p < to; ++p) {
        if (image[p] != 0 && image[p] != value) {
            if (result.droppedBytes++ == 0) result.firstDropped = p;
        }
    }
}

// Below the lowest start of the rows still to write, the output is final: tables list
// their rows by address, so this front moves up row by row and the hashes follow it.
class FinalFront {
public:
    FinalFront(const std::vector<bool>& writes, const LayoutTable& table, std::span<std::uint8_t> out,
               const FinalPrefixObserver& observer)
        : out_(out), observer_(observer), lowestStartFrom_(table.rows.size() + 1, out.size()) {
        for (std::size_t i = table.rows.size(); i-- > 0;) {
            lowestStartFrom_[i] = writes[i] ? std::min<std::uint64_t>(lowestStartFrom_[i + 1], table.rows[i].start)
                                            : lowestStartFrom_[i + 1];
        }
    }

    // Rows before `nextRow` are laid out.
    void settle(std::size_t nextRow) {
        const std::uint64_t finalBytes = lowestStartFrom_[nextRow];
        if (observer_ && (finalBytes > reported_ || finalBytes == out_.size())) {
            reported_ = finalBytes;
            observer_(out_, static_cast<std::size_t>(finalBytes));
        }
    }

private:
    std::span<std::uint8_t> out_;
    const FinalPrefixObserver& observer_;
    std::vector<std::uint64_t> lowestStartFrom_;  // by row index; the output's size past the last
    std::uint64_t reported_ = 0;
};

using StoredKey = std::pair<std::uint32_t, std::uint32_t>;  // stored start and end

// Decoded bytes of the rows that store the same bytes: decoded once, for the longest
// of them, kept until the last of them is laid out.
struct SharedDecode {
    std::size_t rows = 0, lastRow = 0;
    std::uint32_t longest = 0;
    ByteBuffer bytes;
    BlockFill fill;
    bool decoded = false;
};

class Layout {
public:
    Layout(Bytes image, const LayoutTable& table, const LayoutOptions& options, DecompressedImage& result)
        : image_(image), table_(table), options_(options), result_(result) {}

    void run();

private:
    void fail(std::optional<std::size_t> row, std::string why) {
        result_.damagedRow = row;
        result_.damage = std::move(why);
    }
    bool planRows();
    bool allocate(std::uint64_t end);
    void fillGaps(std::uint64_t end, std::uint64_t fillStart);
    bool layOutRow(std::size_t i);
    bool layOutCompressed(std::size_t i);
    const BlockFill* sharedFill(const FileTableRow& row);
    void copyPieces(std::size_t i, const std::uint8_t* from);
    void keepOnlyImage(std::uint64_t end, std::uint64_t fillStart);

    Bytes image_;
    const LayoutTable& table_;
    const LayoutOptions& options_;
    DecompressedImage& result_;
    LayoutTable written_;
    std::uint64_t tableEnd_ = 0;
    std::size_t firstInvalid_ = 0;                 // the first row that ends before it starts, or the count
    struct OwnedPieces {
        std::uint32_t at = 0, count = 0;  // in pieces_
    };
    std::vector<Span> pieces_;                     // the bytes each row owns, row after row
    std::vector<OwnedPieces> owned_;               // by row
    std::vector<bool> writes_;                     // by row: it owns bytes
    ClaimedSpans claimed_;
    std::map<StoredKey, SharedDecode> shared_;     // stored bytes that more than one row decodes
    std::uint64_t sharedBytes_ = 0;
    std::vector<std::uint8_t> scratch_, storedCopy_;
};

void Layout::run() {
    written_ = rewrittenTable(table_);
    tableEnd_ = tableEnd(table_);
    const std::uint64_t lastEnd = rowsEnd(table_);
    const std::uint64_t endAddress = std::max(lastEnd, tableEnd_);
    const std::uint64_t end = roundUp(endAddress, endAlignment);
    const std::uint64_t storedTo = std::min<std::uint64_t>(storedEnd(table_), image_.size());
    const std::uint64_t fillStart = std::min(roundUp(std::max(lastEnd, storedTo), fillAlignment), end);
    // With no compressed row the image keeps its length: only the rows' end is bounded.
    const std::uint64_t boundedEnd = table_.compressedRows == 0 ? roundUp(lastEnd, endAlignment) : end;
    if (boundedEnd > options_.maxSize) {
        if (tableEnd_ > lastEnd && table_.compressedRows > 0) {
            fail(std::nullopt, "the file table at " + lowerHex8(table_.offset) + " lies beyond the largest image, " +
                                   lowerHex8(options_.maxSize));
            return;
        }
        std::size_t row = table_.rows.empty() ? 0 : table_.rows.size() - 1;
        for (std::size_t i = 0; i < table_.rows.size(); ++i) {
            if (table_.rows[i].end == lastEnd) row = i;
        }
        fail(row, "its end address " + lowerHex8(lastEnd) + " lies beyond the largest image, " + lowerHex8(options_.maxSize));
        return;
    }
    if (table_.compressedRows == 0) {
        keepOnlyImage(end, fillStart);
        return;
    }
    if (!planRows() || !allocate(end)) return;
    fillGaps(end, fillStart);
    writeTable(written_, result_.bytes.data());

    const std::span<std::uint8_t> out(result_.bytes.data(), end);
    FinalFront front(writes_, table_, out, options_.observer);
    front.settle(0);
    for (std::size_t i = 0; i < table_.rows.size(); ++i) {
        if (!layOutRow(i)) return;
        front.settle(i + 1);
    }
    result_.bytes.resize(end);
}

// Which bytes each row owns, and whether any row other than the table's own writes
// over the table.
bool Layout::planRows() {
    const auto& rows = table_.rows;
    firstInvalid_ = rows.size();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].end < rows[i].start && !isAbsentRow(rows[i])) {
            firstInvalid_ = i;
            break;
        }
    }
    // A cartridge lists its table as a plain row of its own, stored where it stands:
    // the rewritten table replaces that row's copy of it. Any other row's bytes there
    // would be lost.
    const std::uint64_t rowsEndAt = std::uint64_t{table_.offset} + rowSize * rows.size();
    std::optional<std::size_t> tableRow;
    for (std::size_t i = 0; i < firstInvalid_; ++i) {
        const FileTableRow& row = rows[i];
        if (writesBytes(row) && !isCompressedRow(row) && row.storedStart == row.start && row.start <= table_.offset &&
            rowsEndAt <= row.end) {
            tableRow = i;
            break;
        }
    }
    for (std::size_t i = 0; i < firstInvalid_; ++i) {
        const FileTableRow& row = rows[i];
        if (!writesBytes(row) || i == tableRow) continue;
        if (row.start < tableEnd_ && table_.offset < row.end) {
            fail(i, "its bytes would overlap the file table rewritten at " + lowerHex8(table_.offset));
            return false;
        }
    }

    owned_.assign(rows.size(), {});
    writes_.assign(rows.size(), false);
    std::vector<Span> tablePlace;
    claimed_.claim(table_.offset, tableEnd_, tablePlace);
    for (std::size_t i = firstInvalid_; i-- > 0;) {
        const FileTableRow& row = rows[i];
        if (!writesBytes(row)) continue;
        const auto at = static_cast<std::uint32_t>(pieces_.size());
        claimed_.claim(row.start, row.end, pieces_);
        owned_[i] = {at, static_cast<std::uint32_t>(pieces_.size() - at)};
        writes_[i] = owned_[i].count > 0;
        if (isCompressedRow(row)) {
            SharedDecode& shared = shared_[{row.storedStart, row.storedEnd}];
            if (shared.rows++ == 0) shared.lastRow = i;
            shared.longest = std::max(shared.longest, row.end - row.start);
        }
    }
    // Stored bytes that only one row decodes need no copy of their own.
    std::erase_if(shared_, [](const auto& entry) { return entry.second.rows < 2; });
    return true;
}

bool Layout::allocate(std::uint64_t end) {
    try {
        // Room past the end for a last block's overshoot. Every byte below the end is
        // written by a row, the table or the gap filling, so none is zeroed first.
        result_.bytes.resize(end + rowDecodeSpill);
    } catch (const std::bad_alloc&) {
        fail(table_.rows.size() - 1, "there is no memory for an image of " + std::to_string(end) + " bytes");
        return false;
    }
    platform::adviseLargePages(result_.bytes);
    std::memset(result_.bytes.data() + end, 0, rowDecodeSpill);
    return true;
}

// Bytes no row covers: zero, FF from `fillStart` on, or the image's own in front of the
// first compressed row's stored bytes when they are kept.
void Layout::fillGaps(std::uint64_t end, std::uint64_t fillStart) {
    std::uint64_t firstStored = image_.size();
    for (const auto& row : table_.rows) {
        if (isCompressedRow(row)) firstStored = std::min<std::uint64_t>(firstStored, row.storedStart);
    }
    std::uint8_t* out = result_.bytes.data();
    for (Span gap : claimed_.gaps(end)) {
        const std::uint64_t imageTo = std::clamp(firstStored, gap.from, gap.to);
        const std::uint64_t zeroTo = std::clamp(fillStart, gap.from, gap.to);
        if (options_.keepUncovered) {
            std::memcpy(out + gap.from, image_.data() + gap.from, imageTo - gap.from);
            gap.from = imageTo;
        } else {
            countDropped(image_, gap.from, std::min(imageTo, zeroTo), 0, result_);
            countDropped(image_, std::max(gap.from, zeroTo), imageTo, 0xFF, result_);
        }
        std::memset(out + gap.from, 0, std::max(zeroTo, gap.from) - gap.from);
        std::memset(out + std::max(zeroTo, gap.from), 0xFF, gap.to - std::max(zeroTo, gap.from));
    }
}

// With no compressed row no bytes move: the image as it is, padded, its table written
// again where the padding covers it.
void Layout::keepOnlyImage(std::uint64_t end, std::uint64_t fillStart) {
    auto& out = result_.bytes;
    try {
        out.assign(image_.begin(), image_.end());
        if (out.size() < end) out.resize(end, 0);
    } catch (const std::bad_alloc&) {
        out.clear();
        fail(table_.rows.empty() ? 0 : table_.rows.size() - 1,
             "there is no memory for an image of " + std::to_string(end) + " bytes");
        return;
    }
    const std::uint64_t padFrom = options_.keepUncovered ? std::max<std::uint64_t>(fillStart, image_.size()) : fillStart;
    if (padFrom < end) {
        if (!options_.keepUncovered) {
            countDropped(image_, padFrom, std::min(end, std::uint64_t{table_.offset}), 0xFF, result_);
            countDropped(image_, std::max(padFrom, tableEnd_), end, 0xFF, result_);
        }
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(padFrom), out.begin() + static_cast<std::ptrdiff_t>(end),
                  std::uint8_t{0xFF});
    }
    writeTable(written_, out.data());
    if (options_.observer) options_.observer(out, out.size());
}

bool Layout::layOutRow(std::size_t i) {
    if (i == firstInvalid_) {
        fail(i, "it ends before it starts");
        return false;
    }
    const FileTableRow& row = table_.rows[i];
    if (!writesBytes(row)) return true;
    if (isCompressedRow(row)) return layOutCompressed(i);
    const std::uint64_t length = row.end - row.start;
    if (std::uint64_t{row.storedStart} + length > image_.size()) {
        fail(i, "its bytes at " + lowerHex8(row.storedStart) + " run past the end of the image");
        return false;
    }
    copyPieces(i, image_.data() + row.storedStart);
    return true;
}

bool Layout::layOutCompressed(std::size_t i) {
    const FileTableRow& row = table_.rows[i];
    const std::uint32_t length = row.end - row.start;
    if (const BlockFill* fill = sharedFill(row)) {
        if (std::string why = fill->shortfall(length); !why.empty()) {
            fail(i, std::move(why));
            return false;
        }
        const auto shared = shared_.find({row.storedStart, row.storedEnd});
        copyPieces(i, shared->second.bytes.data());
        if (shared->second.lastRow == i) {
            sharedBytes_ -= shared->second.bytes.size();
            shared_.erase(shared);
        }
        return true;
    }

    const Bytes stored = rowStoredBytes(image_, row, options_.storedOrder, storedCopy_);
    std::uint8_t* out = result_.bytes.data();
    BlockFill fill;
    if (writes_[i]) {
        // In place over the row's whole range: what later rows own there they write
        // again. A last run's scratch past the row's end is put back.
        std::array<std::uint8_t, rowDecodeSpill> kept;
        std::memcpy(kept.data(), out + row.end, rowDecodeSpill);
        fill = decodeRowBlocks(stored, row.storedStart, out + row.start, length, scratch_);
        std::memcpy(out + row.end, kept.data(), rowDecodeSpill);
    } else {
        // Every byte is some later row's: decoded only to tell whether it is damaged.
        try {
            if (scratch_.size() < std::size_t{length} + rowDecodeSpill) scratch_.resize(std::size_t{length} + rowDecodeSpill);
        } catch (const std::bad_alloc&) {
            fail(i, "there is no memory to decode it");
            return false;
        }
        std::vector<std::uint8_t> blockScratch;
        fill = decodeRowBlocks(stored, row.storedStart, scratch_.data(), length, blockScratch);
    }
    if (std::string why = fill.shortfall(length); !why.empty()) {
        fail(i, std::move(why));
        return false;
    }
    return true;
}

// The decode shared with other rows that store the same bytes, decoded on first use;
// nothing for stored bytes that only this row decodes, or past the memory kept for them.
const BlockFill* Layout::sharedFill(const FileTableRow& row) {
    const auto found = shared_.find({row.storedStart, row.storedEnd});
    if (found == shared_.end()) return nullptr;
    SharedDecode& shared = found->second;
    if (!shared.decoded) {
        const std::uint64_t size = std::uint64_t{shared.longest} + rowDecodeSpill;
        if (sharedBytes_ + size > sharedDecodeBudget) {
            shared_.erase(found);  // decoded by each of its rows instead
            return nullptr;
        }
        try {
            shared.bytes.resize(size);  // every byte a row copies is decoded first
        } catch (const std::bad_alloc&) {
            shared_.erase(found);
            return nullptr;
        }
        platform::adviseLargePages(shared.bytes);
        sharedBytes_ += size;
        const Bytes stored = rowStoredBytes(image_, row, options_.storedOrder, storedCopy_);
        shared.fill = decodeRowBlocks(stored, row.storedStart, shared.bytes.data(), shared.longest, scratch_);
        shared.decoded = true;
    }
    return &shared.fill;
}

// Copies the parts of row i's range that it owns from its decoded bytes at `from`.
void Layout::copyPieces(std::size_t i, const std::uint8_t* from) {
    const std::uint32_t start = table_.rows[i].start;
    for (std::uint32_t k = owned_[i].at; k < owned_[i].at + owned_[i].count; ++k) {
        const Span& piece = pieces_[k];
        std::memcpy(result_.bytes.data() + piece.from, from + (piece.from - start), piece.to - piece.from);
    }
}

}  // namespace

std::string rowText(const LayoutTable& table, std::size_t index) {
    const FileTableRow& row = table.rows[index];
    return "row " + std::to_string(index) + " (" + upperHex8(row.start) + "-" + upperHex8(row.end) + ")";
}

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

LayoutTable rewrittenTable(const LayoutTable& table) {
    LayoutTable written = table;
    if (table.compressedRows == 0) return written;
    written.compressedRows = 0;
    for (FileTableRow& row : written.rows) {
        if (!isAbsentRow(row)) row = {row.start, row.end, row.start, 0};
    }
    return written;
}

std::uint64_t tableEnd(const LayoutTable& table) { return table.offset + rowSize * (table.rows.size() + 1); }

std::optional<std::string> checkTableReadsBack(Bytes output, const LayoutTable& written) {
    const auto found = findLayoutTable(output);
    if (!found) return "no file table would be found in the output";
    if (found->offset != written.offset || found->rows != written.rows) {
        std::string what = "the output's file table would read back as " + std::to_string(found->rows.size()) +
                           " rows at " + lowerHex8(found->offset) + ", not as the " + std::to_string(written.rows.size()) +
                           " rows written at " + lowerHex8(written.offset);
        return what;
    }
    return std::nullopt;
}

DecompressedImage decompressImage(Bytes image, const LayoutTable& table, const LayoutOptions& options) {
    DecompressedImage result;
    Layout(image, table, options, result).run();
    return result;
}

}  // namespace romdig
