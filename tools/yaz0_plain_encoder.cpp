#include "yaz0_plain_encoder.h"

#include <algorithm>

namespace yaz0ref {
namespace {

struct Match {
    std::size_t length = 0;
    std::size_t distance = 0;
};

// The longest match for `position` starting 1 to 4096 bytes back, at most 273 bytes
// and never past the input's end; it may run on into the bytes it copies. Of equally
// long ones the farthest back, the first met when scanning from the oldest byte.
Match longestMatch(std::span<const std::uint8_t> in, std::size_t position) {
    const std::size_t limit = std::min<std::size_t>(273, in.size() - position);
    const std::uint8_t* data = in.data();  // every index below stays under position + limit
    Match best;
    for (std::size_t from = position > 4096 ? position - 4096 : 0; from < position; ++from) {
        if (best.length == limit) break;  // nothing nearer can be longer
        if (data[from + best.length] != data[position + best.length]) continue;  // nor can this one
        std::size_t length = 0;
        while (length < limit && data[from + length] == data[position + length]) ++length;
        if (length > best.length) best = {length, position - from};
    }
    return best;
}

}  // namespace

std::vector<std::uint8_t> encodeByFullScan(std::span<const std::uint8_t> in) {
    std::vector<std::uint8_t> out;
    std::size_t codeAt = 0;
    int items = 8;
    auto item = [&](bool literal) {
        if (items == 8) {
            codeAt = out.size();
            out.push_back(0);
            items = 0;
        }
        if (literal) out[codeAt] |= static_cast<std::uint8_t>(0x80 >> items);
        ++items;
    };
    auto literal = [&](std::size_t position) {
        item(true);
        out.push_back(in[position]);
    };
    auto pair = [&](const Match& m) {
        item(false);
        const std::size_t d = m.distance - 1;
        if (m.length < 18) {
            out.push_back(static_cast<std::uint8_t>(((m.length - 2) << 4) | (d >> 8)));
            out.push_back(static_cast<std::uint8_t>(d & 0xFF));
        } else {
            out.push_back(static_cast<std::uint8_t>(d >> 8));
            out.push_back(static_cast<std::uint8_t>(d & 0xFF));
            out.push_back(static_cast<std::uint8_t>(m.length - 18));
        }
    };

    std::size_t position = 0;
    while (position < in.size()) {
        const Match here = longestMatch(in, position);
        if (here.length < 3) {
            literal(position++);
            continue;
        }
        // One byte on: a match at least two bytes longer is worth a literal first.
        if (position + 1 < in.size()) {
            const Match next = longestMatch(in, position + 1);
            if (next.length >= here.length + 2) {
                literal(position);
                pair(next);
                position += 1 + next.length;
                continue;
            }
        }
        pair(here);
        position += here.length;
    }
    return out;
}

}  // namespace yaz0ref
