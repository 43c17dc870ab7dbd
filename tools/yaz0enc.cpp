/*
 * Builds Yaz0 data that stores every input byte as a literal: each group of up to eight bytes
 * follows a 0xFF code byte, and encodeBlock prefixes the 16-byte header.
 */
#include "yaz0enc.h"

namespace yaz0enc {

// Placeholder: literals only, until the matching encoder lands.
std::vector<std::uint8_t> encodeStream(std::span<const std::uint8_t> input) {
    std::vector<std::uint8_t> out;
    // A last group under eight bytes still gets 0xFF; decoding to the declared size never reads
    // its spare flags.
    for (std::size_t i = 0; i < input.size(); i += 8) {
        out.push_back(0xFF);
        for (std::size_t j = i; j < i + 8 && j < input.size(); ++j) out.push_back(input[j]);
    }
    return out;
}

std::vector<std::uint8_t> encodeBlock(std::span<const std::uint8_t> input) {
    const auto size = static_cast<std::uint32_t>(input.size());
    std::vector<std::uint8_t> out = {'Y', 'a', 'z', '0', std::uint8_t(size >> 24), std::uint8_t(size >> 16),
                                     std::uint8_t(size >> 8), std::uint8_t(size), 0, 0, 0, 0, 0, 0, 0, 0};
    const auto stream = encodeStream(input);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

}  // namespace yaz0enc
