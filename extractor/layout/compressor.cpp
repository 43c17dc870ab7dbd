#include "layout/compressor.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <new>
#include <numeric>
#include <thread>

#include "layout/pack_layout.h"
#include "yaz0_encoder.h"

namespace romdig {
namespace {

constexpr std::uint64_t rowStep = 16;
// A Yaz0 block is never shorter than its header: the least room a compressed row takes.
constexpr std::uint64_t smallestBlock = 16;

struct Failure {
    std::optional<std::size_t> row;
    std::string what;
};

bool hasData(const FileTableRow& row) { return !isAbsentRow(row); }

// Every row with data must lie plain at its own address inside the image, and no two may overlap.
std::optional<Failure> checkRows(Bytes image, const LayoutTable& table, const std::vector<std::size_t>& order) {
    const std::string decompressedOnly = "; compress reads a decompressed image, where every file lies plain at its address";
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const FileTableRow& row = table.rows[i];
        if (!hasData(row)) continue;
        if (row.storedEnd != 0)
            return Failure{i, "it is stored compressed (words 3 and 4: " + upperHex8(row.storedStart) + " " +
                                  upperHex8(row.storedEnd) + ")" + decompressedOnly};
        if (row.end < row.start) return Failure{i, "it ends before it starts"};
        if (row.storedStart != row.start)
            return Failure{i, "its bytes lie at " + upperHex8(row.storedStart) + ", not at its address" + decompressedOnly};
        if (row.end > image.size())
            return Failure{i, "it ends past the end of the image, at " + upperHex8(image.size())};
    }
    // Empty rows take no room and so overlap nothing.
    std::optional<std::size_t> reaching;  // the row that reaches furthest so far
    for (const std::size_t i : order) {
        const FileTableRow& row = table.rows[i];
        if (!hasData(row) || row.end == row.start) continue;
        if (reaching && row.start < table.rows[*reaching].end)
            return Failure{i, "it overlaps " + rowText(table, *reaching)};
        if (!reaching || row.end > table.rows[*reaching].end) reaching = i;
    }
    return std::nullopt;
}

struct Placement {
    std::vector<std::uint64_t> offset;  // by table index
    std::uint64_t end = 0;              // after the last row, on a 16-byte step
    std::optional<std::size_t> tooLargeAt;  // the first row that takes the image past the limit
};

// Each row at the running offset, which moves on to the next 16-byte step after it.
Placement place(const LayoutTable& table, const std::vector<std::size_t>& order, const std::vector<std::uint64_t>& sizes,
                std::uint64_t maxSize) {
    Placement placement;
    placement.offset.assign(table.rows.size(), 0);
    std::uint64_t offset = 0;
    for (const std::size_t i : order) {
        if (!hasData(table.rows[i])) continue;
        placement.offset[i] = offset;
        offset = roundUp(offset + sizes[i], rowStep);
        if (!placement.tooLargeAt && roundUp(offset, compressedSizeStep) > maxSize) placement.tooLargeAt = i;
    }
    placement.end = offset;
    return placement;
}

Failure tooLarge(const Placement& placement, std::uint64_t maxSize, bool atLeast) {
    return Failure{placement.tooLargeAt, std::string("with it the image grows past ") + upperHex8(maxSize) +
                                             " bytes, the largest cartridge image" +
                                             (atLeast ? ", however well the rows compress" : "")};
}

// The plain row that holds the whole file table, or why there is none to keep it in place.
std::optional<Failure> findTableRow(const LayoutTable& table, const std::vector<bool>& compress,
                                    const std::vector<std::size_t>& order, std::size_t& tableRow) {
    const std::uint64_t tableStart = table.offset;
    const std::uint64_t tableEnd = tableStart + 16 * table.rows.size();
    const auto holder = std::find_if(order.begin(), order.end(), [&](std::size_t i) {
        const FileTableRow& row = table.rows[i];
        return hasData(row) && row.start <= tableStart && tableEnd <= row.end;
    });
    if (holder == order.end())
        return Failure{std::nullopt, "the file table at " + upperHex8(tableStart) +
                                         " lies in no single row; it keeps its place only inside a plain row (dmadata)"};
    tableRow = *holder;
    if (compress[tableRow]) return Failure{tableRow, "it holds the file table, which cannot lie inside a Yaz0 block"};
    for (auto it = order.begin(); it != holder; ++it) {
        if (compress[*it] && hasData(table.rows[*it]))
            return Failure{*it, "it comes before " + rowText(table, tableRow) +
                                    ", which holds the file table: compressed, it would move the table"};
    }
    return std::nullopt;
}

std::optional<Failure> checkTableStays(const LayoutTable& table, const Placement& placement, std::size_t tableRow) {
    const std::uint64_t at = placement.offset[tableRow];
    if (at == table.rows[tableRow].start) return std::nullopt;
    return Failure{tableRow, "it holds the file table and would move from " + upperHex8(table.rows[tableRow].start) +
                                 " to " + upperHex8(at) + ": the rows before it do not follow each other on 16-byte steps"};
}

// Encodes the chosen rows on `threads` threads, the largest first so that the threads
// finish together. Each block depends on its row alone, so the count changes nothing.
std::vector<std::vector<std::uint8_t>> encodeRows(Bytes image, const LayoutTable& table, const std::vector<std::size_t>& jobs,
                                                  const CompressSettings& settings) {
    std::vector<std::vector<std::uint8_t>> blocks(table.rows.size());
    std::uint64_t total = 0;
    for (const std::size_t i : jobs) total += table.rows[i].end - table.rows[i].start;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::uint64_t done = 0;
    std::exception_ptr error;
    if (settings.progress) settings.progress(0, total);
    const auto work = [&] {
        for (std::size_t k = next++; k < jobs.size() && !stop; k = next++) {
            const FileTableRow& row = table.rows[jobs[k]];
            try {
                auto block = encodeYaz0Block(image.subspan(row.start, row.end - row.start));
                const std::lock_guard guard(lock);
                blocks[jobs[k]] = std::move(block);
                done += row.end - row.start;
                if (settings.progress) settings.progress(done, total);
            } catch (...) {
                const std::lock_guard guard(lock);
                if (!error) error = std::current_exception();
                stop = true;
            }
        }
    };
    const std::size_t threads = std::clamp<std::size_t>(settings.threads, 1, std::max<std::size_t>(jobs.size(), 1));
    std::vector<std::thread> helpers;
    try {
        for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
    } catch (const std::exception&) {
        // Fewer threads than asked for only take longer.
    }
    work();
    for (auto& helper : helpers) helper.join();
    if (error) std::rethrow_exception(error);
    return blocks;
}

// Writes each output byte once: rows in offset order, zeros only in the gaps between them.
void assemble(Bytes image, const LayoutTable& table, const std::vector<std::size_t>& order,
              const std::vector<std::vector<std::uint8_t>>& blocks, const std::vector<bool>& compress,
              const Placement& placement, CompressedImage& result) {
    auto& out = result.bytes;
    const std::uint64_t size = roundUp(placement.end, compressedSizeStep);
    out.reserve(size);
    result.rows = table.rows;
    for (const std::size_t i : order) {
        const FileTableRow& row = table.rows[i];
        if (!hasData(row)) continue;  // keeps its FFFFFFFF words and takes no room
        const std::uint64_t at = placement.offset[i];
        out.resize(at, 0);
        if (compress[i]) {
            out.insert(out.end(), blocks[i].begin(), blocks[i].end());
            result.rows[i].storedEnd = static_cast<std::uint32_t>(roundUp(at + blocks[i].size(), rowStep));
        } else {
            out.insert(out.end(), image.begin() + row.start, image.begin() + row.end);
            result.rows[i].storedEnd = 0;
        }
        result.rows[i].storedStart = static_cast<std::uint32_t>(at);
    }
    out.resize(placement.end, 0);
    // Cartridge padding counts up: the byte at offset i is i mod 256.
    out.resize(size);
    fillPadding(out, placement.end, {Padding::Kind::counting, 0});
    // The table's row has not moved, so the table is rewritten where it was.
    for (std::size_t i = 0; i < result.rows.size(); ++i) {
        std::uint8_t* at = out.data() + table.offset + 16 * i;
        writeBigEndian32(at, result.rows[i].start);
        writeBigEndian32(at + 4, result.rows[i].end);
        writeBigEndian32(at + 8, result.rows[i].storedStart);
        writeBigEndian32(at + 12, result.rows[i].storedEnd);
    }
}

CompressedImage failed(Failure failure) {
    CompressedImage result;
    result.failedRow = failure.row;
    result.failure = std::move(failure.what);
    return result;
}

}  // namespace

std::vector<std::size_t> virtualStartOrder(const LayoutTable& table) {
    std::vector<std::size_t> order(table.rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return table.rows[a].start < table.rows[b].start; });
    return order;
}

CompressedImage compressImage(Bytes image, const LayoutTable& table, const std::vector<bool>& compress,
                              const CompressSettings& settings) {
    const std::vector<std::size_t> order = virtualStartOrder(table);
    std::vector<bool> chosen = compress;
    chosen.resize(table.rows.size(), false);
    if (auto failure = checkRows(image, table, order)) return failed(std::move(*failure));
    std::size_t tableRow = 0;
    if (auto failure = findTableRow(table, chosen, order, tableRow)) return failed(std::move(*failure));

    // Before any encoding: where the plain rows go, and the least room the others take.
    std::vector<std::uint64_t> sizes(table.rows.size(), 0);
    std::vector<std::size_t> jobs;
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        if (!hasData(table.rows[i])) continue;
        sizes[i] = chosen[i] ? smallestBlock : table.rows[i].end - table.rows[i].start;
        if (chosen[i]) jobs.push_back(i);
    }
    Placement placement = place(table, order, sizes, settings.maxSize);
    if (auto failure = checkTableStays(table, placement, tableRow)) return failed(std::move(*failure));
    if (placement.tooLargeAt) return failed(tooLarge(placement, settings.maxSize, true));

    std::stable_sort(jobs.begin(), jobs.end(), [&](std::size_t a, std::size_t b) {
        return table.rows[a].end - table.rows[a].start > table.rows[b].end - table.rows[b].start;
    });
    CompressedImage result;
    try {
        const auto blocks = encodeRows(image, table, jobs, settings);
        for (const std::size_t i : jobs) sizes[i] = blocks[i].size();
        placement = place(table, order, sizes, settings.maxSize);
        if (placement.tooLargeAt) return failed(tooLarge(placement, settings.maxSize, false));
        assemble(image, table, order, blocks, chosen, placement, result);
    } catch (const std::bad_alloc&) {
        return failed(Failure{std::nullopt, "there is not enough memory to lay out the image"});
    }
    result.compressedRows = jobs.size();
    return result;
}

}  // namespace romdig
