#include "yaz0_encoder.h"

#include "yaz0_match_finder.h"

#include <cstdint>
#include <stdexcept>

namespace romdig {
namespace {

using yaz0::Match;

constexpr std::size_t shortPairMax = 17;  // longest length the 2-byte pair holds

// Appends items, opening a code byte for every eight of them. No code byte is
// written before it has an item, so the last one may be partial but never spare.
class StreamWriter {
public:
    explicit StreamWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    void literal(std::uint8_t byte) {
        openItem(true);
        out_.push_back(byte);
    }

    void pair(const Match& match) {
        openItem(false);
        const std::size_t distance = match.distance - 1;
        const auto high = static_cast<std::uint8_t>(distance >> 8);
        const auto low = static_cast<std::uint8_t>(distance & 0xFF);
        if (match.length <= shortPairMax) {
            out_.push_back(static_cast<std::uint8_t>(((match.length - 2) << 4) | high));
            out_.push_back(low);
        } else {
            out_.push_back(high);
            out_.push_back(low);
            out_.push_back(static_cast<std::uint8_t>(match.length - 18));
        }
    }

private:
    void openItem(bool isLiteral) {
        if (itemsInGroup_ == 8) {
            codeIndex_ = out_.size();
            out_.push_back(0);
            itemsInGroup_ = 0;
        }
        if (isLiteral) out_[codeIndex_] |= static_cast<std::uint8_t>(0x80 >> itemsInGroup_);
        ++itemsInGroup_;
    }

    std::vector<std::uint8_t>& out_;
    std::size_t codeIndex_ = 0;
    int itemsInGroup_ = 8;
};

}  // namespace

// The cartridges' own encoder's choices, so that a block comes out byte for byte as
// theirs: the longest match, the farthest back of equally long ones, and one step of
// lookahead. A match at the next byte that is at least two bytes longer is worth a
// literal first; it is then written as found, with no further lookahead.
std::vector<std::uint8_t> encodeYaz0Stream(std::span<const std::uint8_t> input) {
    if constexpr (sizeof(std::size_t) > sizeof(std::uint32_t)) {
        if (input.size() > UINT32_MAX) throw std::length_error("a Yaz0 block holds at most 4 GiB - 1 bytes");
    }
    std::vector<std::uint8_t> out;
    out.reserve(input.size() / 2 + 64);
    StreamWriter writer(out);
    yaz0::MatchFinder finder(input);

    std::size_t position = 0;
    while (position < input.size()) {
        const Match here = finder.find(position, yaz0::minMatch);
        if (here.length == 0) {
            writer.literal(input[position++]);
            continue;
        }
        const Match next = finder.find(position + 1, here.length + 2);
        if (next.length > 0) {
            writer.literal(input[position]);
            writer.pair(next);
            position += 1 + next.length;
            continue;
        }
        writer.pair(here);
        position += here.length;
    }
    return out;
}

std::vector<std::uint8_t> encodeYaz0Block(std::span<const std::uint8_t> input) {
    const auto size = static_cast<std::uint32_t>(input.size());
    std::vector<std::uint8_t> out = {'Y', 'a', 'z', '0', std::uint8_t(size >> 24), std::uint8_t(size >> 16),
                                     std::uint8_t(size >> 8), std::uint8_t(size), 0, 0, 0, 0, 0, 0, 0, 0};
    const auto stream = encodeYaz0Stream(input);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

}  // namespace romdig
