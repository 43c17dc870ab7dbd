// Discovery on arbitrary images: the two scans, the reconciliation, row naming,
// the table file and extension detection must stay in bounds on any input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "console.h"
#include "discovery.h"
#include "reconcile.h"
#include "extension.h"
#include "naming.h"
#include "progress.h"
#include "tablefile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the byte order (low two bits) and the answers; the rest is the image.
    static const char* const answers[] = {"", "y y 1", "n n 2", "x y x n x"};
    static const romdig::ByteOrder orders[] = {romdig::ByteOrder::bigEndian, romdig::ByteOrder::pairSwapped,
                                               romdig::ByteOrder::wordSwapped, romdig::ByteOrder::pairSwapped};
    const romdig::ByteOrder order = orders[data[0] & 3];
    const romdig::Bytes image(data + 1, size - 1);

    std::istringstream in(answers[(data[0] >> 2) & 3]);
    std::ostringstream out;
    romdig::Console console(in, out);
    romdig::ProgressBar bar(out, romdig::CellStyle::codePage437);

    const auto database = romdig::scanNameDatabase(image, order, console, bar);
    const auto table = romdig::scanFileTable(image, order, database.position, console, bar);
    const auto choice = romdig::reconcile(database.names, table, console);
    if (table.colRawLength.size() != table.size() || table.colRealAddress.size() != table.size() ||
        table.colRealLength.size() != table.size())
        std::abort();
    for (const auto& name : database.names) {
        if (name.empty()) std::abort();
        for (char c : name) {
            if (static_cast<unsigned char>(c) < 0x30 || static_cast<unsigned char>(c) > 0x7E) std::abort();
        }
    }

    const romdig::RowNames rowNames{database.names, choice == romdig::Reconciliation::useNames};
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::string name = romdig::rowFileName(rowNames, i, table.colRealAddress[i], out);
        if (name.empty() || name.find('/') != std::string::npos) std::abort();
    }
    romdig::tableFileBytes(rowNames, table);
    romdig::detectExtension(image, order);
    return 0;
}
