// The cartridge layout on arbitrary decompressed images: every row is checked or laid
// out in bounds, and a finished layout holds each row's bytes where its new table row
// says, plain or as a Yaz0 block that decodes to them. Images in any of the three
// orders are turned big endian first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "decompressor.h"
#include "image.h"
#include "layout/compressor.h"
#include "yaz0.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> image(data, data + size);
    if (const auto order = romdig::detectByteOrder(image)) romdig::toBigEndian(image, *order);
    const auto table = romdig::findLayoutTable(image);
    if (!table) return 0;

    // Every other row after the table's start: the rows a real choice compresses.
    std::vector<bool> compress(table->rows.size(), false);
    bool next = true;
    for (const std::size_t i : romdig::virtualStartOrder(*table)) {
        if (table->rows[i].start <= table->offset) continue;
        compress[i] = next;
        next = !next;
    }
    const romdig::CompressedImage result =
        romdig::compressImage(image, *table, compress, {.threads = 2, .maxSize = 16u << 20});
    if (!result.failure.empty()) {
        check(result.bytes.empty() && (!result.failedRow || *result.failedRow < table->rows.size()));
        return 0;
    }
    const auto& out = result.bytes;
    check(out.size() % romdig::compressedSizeStep == 0 && out.size() <= (16u << 20));
    // The plain rows' bytes, the table among them rewritten with the new rows.
    for (std::size_t i = 0; i < table->rows.size(); ++i) {
        const romdig::FileTableRow& row = result.rows[i];
        std::uint8_t* at = image.data() + table->offset + 16 * i;
        romdig::writeBigEndian32(at, row.start);
        romdig::writeBigEndian32(at + 4, row.end);
        romdig::writeBigEndian32(at + 8, row.storedStart);
        romdig::writeBigEndian32(at + 12, row.storedEnd);
    }
    for (std::size_t i = 0; i < table->rows.size(); ++i) {
        const romdig::FileTableRow& row = result.rows[i];
        if (romdig::isAbsentRow(row)) continue;
        const std::uint32_t length = row.end - row.start;
        const std::uint8_t* original = image.data() + row.start;
        if (!compress[i]) {
            check(row.storedEnd == 0 && std::uint64_t{row.storedStart} + length <= out.size());
            check(std::memcmp(out.data() + row.storedStart, original, length) == 0);
            continue;
        }
        check(row.storedStart + std::uint64_t{16} <= row.storedEnd && row.storedEnd <= out.size());
        check(std::memcmp(out.data() + row.storedStart, "Yaz0", 4) == 0);
        check(romdig::readBigEndian32(out.data() + row.storedStart + 4) == length);
        std::vector<std::uint8_t> decoded(length + 300);
        const auto r = romdig::decodeYaz0(out.data() + row.storedStart + 16,
                                          static_cast<std::int32_t>(row.storedEnd - row.storedStart - 16), decoded.data(),
                                          static_cast<std::int32_t>(decoded.size()), static_cast<std::int32_t>(length));
        check(r.bytesWritten == static_cast<std::int32_t>(length) && std::memcmp(decoded.data(), original, length) == 0);
    }
    return 0;
}
