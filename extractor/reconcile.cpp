/*
 * Decides how extracted files are named when the database name list and the file table may not
 * line up. Equal counts return useNames at once. Otherwise each unpaired entry is printed and a
 * warning follows. The answer then comes from the preset or from one character read from the
 * console.
 */
#include "reconcile.h"

#include <algorithm>

#include "console.h"
#include "discovery.h"
#include "image.h"

namespace romdig {

Reconciliation reconcile(const std::vector<std::string>& names, const FileTable& table, Console& console,
                         std::optional<Reconciliation> preset) {
    const std::size_t nameCount = names.size();
    const std::size_t rowCount = table.size();
    if (nameCount == rowCount) {
        console.detail() << "Database sizes match!  All resources named in the database will be saved with\n"
                            "the internal filename.\n";
        return Reconciliation::useNames;
    }
    // Indices past the shorter list are the orphans. With 3 names and 5 rows, rows 3 and 4 print
    // their real address, and each check guards the index of the list it reads.
    for (std::size_t i = 0; i < std::max(nameCount, rowCount); ++i) {
        if (i >= nameCount) console << "Orphaned address: " << upperHex(table.colRealAddress[i]) << "\n";
        if (i >= rowCount) console << "Orphaned filename: " << names[i] << "\n";
    }
    console << "WARNING: Database sizes do not match.  They may not correlate to each other,\n"
               "which may result in misleading filenames for extracted resources.\n";
    std::optional<char> answer;
    if (preset) {
        // Any preset other than useNames maps to '2', so it gives useAddresses.
        answer = *preset == Reconciliation::useNames ? '1' : '2';
    } else {
        console << "Enter in 1 to continue using the database, enter in 2 to continue without the\n"
                   "database, or enter in anything else to abort.\n";
        answer = console.readChar();
    }
    if (answer == '1') {
        console << "Databases will be used.  Orphaned filenames will be ignored.  Orphaned\n"
                   "addresses will be saved by its address.  All other entries will be saved\n"
                   "according to their database entry's filename.\n";
        return Reconciliation::useNames;
    }
    if (answer == '2') {
        console << "Databases will not be used.  The Extractor program will only perform depth\n"
                   "scan and will save all found resources by their offset.\n";
        return Reconciliation::useAddresses;
    }
    // Any other character, or none read, aborts.
    return Reconciliation::abort;
}

}  // namespace romdig
