// The boot-code kind a command is told to use, or automatic detection.
#pragma once

#include <optional>
#include <string_view>

#include "checksum.h"

namespace romdig {

enum class CicChoice { automatic, cic6101, cic6102, cic6103, cic6105, cic6106 };

// "auto", "6101", "6102", "6103", "6105" or "6106"; nothing for any other text.
std::optional<CicChoice> parseCicKind(std::string_view text);

// The chosen kind, or with `automatic` the kind `image`'s boot code is (big endian).
std::optional<CicKind> resolveCicKind(CicChoice choice, Bytes image);

}  // namespace romdig
