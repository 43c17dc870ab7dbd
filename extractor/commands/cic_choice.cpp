/*
 * Turns the --cic text into a CicChoice, then into a concrete CicKind: a named number maps
 * straight to its kind, while automatic asks detectCicKind about the image and yields nothing when
 * the boot code is of no known kind.
 */
#include "cic_choice.h"

namespace romdig {

std::optional<CicChoice> parseCicKind(std::string_view text) {
    if (text == "auto") return CicChoice::automatic;
    if (text == "6101") return CicChoice::cic6101;
    if (text == "6102") return CicChoice::cic6102;
    if (text == "6103") return CicChoice::cic6103;
    if (text == "6105") return CicChoice::cic6105;
    if (text == "6106") return CicChoice::cic6106;
    return std::nullopt;
}

// The image is only read in the automatic case; a named kind ignores it.
std::optional<CicKind> resolveCicKind(CicChoice choice, Bytes image) {
    switch (choice) {
    case CicChoice::automatic: return detectCicKind(image);
    case CicChoice::cic6101: return CicKind::cic6101;
    case CicChoice::cic6102: return CicKind::cic6102;
    case CicChoice::cic6103: return CicKind::cic6103;
    case CicChoice::cic6105: return CicKind::cic6105;
    case CicChoice::cic6106: return CicKind::cic6106;
    }
    // Reached only for a value outside the enumerators, since every case above returns.
    return std::nullopt;
}

}  // namespace romdig
