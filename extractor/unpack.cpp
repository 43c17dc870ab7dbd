#include "unpack.h"

namespace romdig {

UnpackStatus unpackYaz0Blocks(const std::uint8_t*, std::int32_t, const std::string&) {
    return UnpackStatus::done;  // placeholder until the unpacker lands
}

}  // namespace romdig
