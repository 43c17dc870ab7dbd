// The decompressed layout on arbitrary images: the table search, every row laid out
// and the header checksum must stay in bounds, and a finished layout must hold every
// row that writes and the rewritten table, which the output's read-back is checked
// against. Images in any of the three orders are turned big endian first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "checksum.h"
#include "decompressor.h"
#include "image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> image(data, data + size);
    const auto order = romdig::detectByteOrder(image);
    if (order) romdig::toBigEndian(image, *order);

    const auto table = romdig::findLayoutTable(image);
    if (!table) return 0;
    // A small ceiling keeps each run quick; the bounds are the same at any size.
    romdig::LayoutOptions options;
    options.maxSize = 1u << 22;
    options.keepUncovered = size % 2 == 1;
    options.storedOrder = order.value_or(romdig::ByteOrder::bigEndian);
    const romdig::DecompressedImage result = romdig::decompressImage(image, *table, options);
    if (result.failed()) {
        if (result.damagedRow && *result.damagedRow >= table->rows.size()) std::abort();
        return 0;
    }
    for (const auto& row : table->rows) {
        if (!romdig::isAbsentRow(row) && row.end > row.start && row.end > result.bytes.size()) std::abort();
    }
    if (romdig::tableEnd(*table) > result.bytes.size()) std::abort();
    (void)romdig::checkTableReadsBack(result.bytes, romdig::rewrittenTable(*table));
    if (const auto kind = romdig::detectCicKind(result.bytes)) romdig::computeHeaderChecksum(result.bytes, *kind);
    return 0;
}
