#include "yaz0.h"

namespace romdig {

Yaz0Result decodeYaz0(const std::uint8_t*, std::int32_t, std::uint8_t*, std::int32_t, std::int32_t) {
    return {};  // placeholder until the decoder lands
}

}  // namespace romdig
