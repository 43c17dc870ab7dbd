// Encode, then decode: the output must be the input exactly, and the decoder must
// consume the whole stream.
#include "yaz0.h"
#include "yaz0_encoder.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFF) return 0;
    const std::vector<std::uint8_t> stream = romdig::encodeYaz0Stream({data, size});
    const auto inputSize = static_cast<std::int32_t>(size);
    const auto streamLength = static_cast<std::int32_t>(stream.size());
    const std::int32_t capacity = romdig::yaz0OutputCapacity(inputSize, streamLength);

    std::vector<std::uint8_t> output(static_cast<std::size_t>(capacity));
    const romdig::Yaz0Result r = romdig::decodeYaz0(stream.data(), streamLength, output.data(), capacity, inputSize);
    if (r.bytesRead != streamLength || r.bytesWritten != inputSize) std::abort();
    if (size > 0 && std::memcmp(output.data(), data, size) != 0) std::abort();
    return 0;
}
