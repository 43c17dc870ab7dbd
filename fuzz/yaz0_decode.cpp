// decodeYaz0 on arbitrary input: four bytes of declared size (big-endian), then the
// stream. The destination is sized as the unpacker sizes it, exactly, so any write
// past it is caught; the result must match a plain byte-at-a-time decoder.
#include "image.h"
#include "yaz0.h"
#include "yaz0_reference.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4 || size > 0x7FFFFFFF) return 0;
    const auto declared = static_cast<std::int32_t>(romdig::readBigEndian32(data));
    const std::uint8_t* stream = data + 4;
    const auto streamLength = static_cast<std::int32_t>(size - 4);
    const std::int32_t capacity = romdig::yaz0OutputCapacity(declared, streamLength);

    std::vector<std::uint8_t> output(static_cast<std::size_t>(capacity));
    const romdig::Yaz0Result got = romdig::decodeYaz0(stream, streamLength, output.data(), capacity, declared);
    std::vector<std::uint8_t> expected(static_cast<std::size_t>(capacity));
    const romdig::Yaz0Result want = yaz0ref::decodeByteByByte(stream, streamLength, expected.data(), capacity, declared);

    if (got.bytesRead != want.bytesRead || got.bytesWritten != want.bytesWritten) std::abort();
    if (got.bytesWritten > 0 && std::memcmp(output.data(), expected.data(), static_cast<std::size_t>(got.bytesWritten)) != 0)
        std::abort();
    return 0;
}
