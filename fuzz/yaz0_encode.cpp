// The fast encoder against the plain rule that tries every distance, on inputs up to
// 16 KiB: the same bytes, and a stream that decodes back to the input.
//
// A first byte that is even takes the rest as the input itself. An odd one takes it
// as a short recipe, so that small fuzz inputs reach runs, long copies and the edge
// of the window:
//   00-3F n:  the next n + 1 bytes as they are
//   40-7F n:  the last byte again, 8n + 1 times
//   80-FF:    two more bytes a, b: copy b + 1 bytes from ((op & 0x1F) << 8 | a) + 1 back
#include "yaz0.h"
#include "yaz0_encoder.h"
#include "yaz0_plain_encoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t maxInput = 16 * 1024;

std::vector<std::uint8_t> fromRecipe(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    while (i < size && out.size() < maxInput) {
        const std::uint8_t op = data[i++];
        if (op < 0x40) {
            const std::size_t n = std::min<std::size_t>(op + 1u, size - i);
            out.insert(out.end(), data + i, data + i + n);
            i += n;
        } else if (op < 0x80) {
            if (out.empty()) continue;
            out.insert(out.end(), 8u * (op & 0x3Fu) + 1u, out.back());
        } else {
            if (i + 2 > size) break;
            const std::size_t distance = ((std::size_t{op} & 0x1F) << 8 | data[i]) + 1;
            const std::size_t length = data[i + 1] + 1u;
            i += 2;
            if (distance > out.size()) continue;
            for (std::size_t k = 0; k < length; ++k) out.push_back(out[out.size() - distance]);
        }
    }
    if (out.size() > maxInput) out.resize(maxInput);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > maxInput + 1) return 0;
    const std::vector<std::uint8_t> input =
        data[0] % 2 == 0 ? std::vector<std::uint8_t>(data + 1, data + size) : fromRecipe(data + 1, size - 1);

    const std::vector<std::uint8_t> stream = romdig::encodeYaz0Stream(input);
    if (stream != yaz0ref::encodeByFullScan(input)) std::abort();

    const auto inputSize = static_cast<std::int32_t>(input.size());
    const auto streamLength = static_cast<std::int32_t>(stream.size());
    const std::int32_t capacity = romdig::yaz0OutputCapacity(inputSize, streamLength);
    std::vector<std::uint8_t> output(static_cast<std::size_t>(capacity));
    const romdig::Yaz0Result r = romdig::decodeYaz0(stream.data(), streamLength, output.data(), capacity, inputSize);
    if (r.bytesRead != streamLength || r.bytesWritten != inputSize) std::abort();
    if (!input.empty() && std::memcmp(output.data(), input.data(), input.size()) != 0) std::abort();
    return 0;
}
