// Pairing the database names with the file table rows.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace romdig {

class Console;
struct FileTable;

enum class Reconciliation { useNames, useAddresses, abort };

// Compares the two counts; when they differ, lists the entries without a partner
// and asks whether to use the names, name every row by address, or stop. A preset
// answer (useNames or useAddresses) is taken without asking.
Reconciliation reconcile(const std::vector<std::string>& names, const FileTable& table, Console& console,
                         std::optional<Reconciliation> preset = std::nullopt);

}  // namespace romdig
