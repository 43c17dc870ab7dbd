/*
 * Turns manifest text into Resource records, one per non-blank line, and keeps a byte total that
 * runs across all lines. readManifest strips comments and splits each line into a name, the
 * contents and an optional compression flag. parseContents either decodes the contents as hex
 * pairs or asks sampleContents for seeded bytes. Every error goes through a per-line fail callback
 * that throws ManifestError, prefixed with the line number.
 */
#include "manifest.h"

#include <charconv>
#include <sstream>
#include <string>

namespace romgen {
namespace {

// Limit for the running total; @SIZE contents that would take the total past it are refused.
constexpr std::uint64_t maxTotalBytes = 0x7FFFFFFF;  // what an image can hold at all

// Decimal, or hexadecimal after "0x".
bool parseNumber(std::string_view text, std::uint64_t& value) {
    int base = 10;
    // The text must be longer than two characters, so a bare "0x" stays decimal and fails at the
    // 'x' instead of becoming an empty hex number.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Succeeds only when every character was consumed and the value fits in 64 bits, so "12z" or
    // an overlong number fails.
    return !text.empty() && ec == std::errc{} && end == text.data() + text.size();
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::vector<std::uint8_t> parseContents(const std::string& text, std::uint64_t& total, auto fail) {
    if (text[0] == '@') {
        const std::string_view sizeAndSeed = std::string_view(text).substr(1);
        const std::size_t colon = sizeAndSeed.find(':');
        std::uint64_t size = 0, seed = 0;
        // Without a colon the whole text is the size and the seed stays 0: "@256:7" gives 256
        // bytes from seed 7, and "@256" gives 256 bytes from seed 0.
        if (!parseNumber(sizeAndSeed.substr(0, colon), size) ||
            (colon != std::string_view::npos && !parseNumber(sizeAndSeed.substr(colon + 1), seed)))
            fail("contents \"" + text + "\" are not @SIZE or @SIZE:SEED");
        // Compares with the room left rather than adding, so a huge SIZE cannot wrap the sum.
        if (size > maxTotalBytes - total) fail("the resources add up to more than an image can hold");
        total += size;
        return sampleContents(seed, static_cast<std::size_t>(size));
    }
    // The odd-length check comes first, so text[i + 1] below is always in range.
    if (text.size() % 2 != 0) fail("hex contents need two digits a byte");
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hexDigit(text[i]), low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0) fail("contents \"" + text + "\" are neither hex nor @SIZE:SEED");
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    total += bytes.size();
    return bytes;
}

}  // namespace

std::vector<Resource> readManifest(std::istream& in) {
    std::vector<Resource> resources;
    std::uint64_t total = 0;
    std::string line;
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        auto fail = [&](const std::string& why) { throw ManifestError("line " + std::to_string(number) + ": " + why); };
        if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream fields(line);
        std::string name, contents, flag, extra;
        if (!(fields >> name)) continue;
        if (!(fields >> contents)) fail("a name needs contents: hex bytes or @SIZE:SEED");
        fields >> flag;
        if (fields >> extra) fail("unexpected \"" + extra + "\" after the compression flag");
        Resource r;
        r.name = name;
        r.data = parseContents(contents, total, fail);
        if (!flag.empty()) {
            std::uint64_t blocks = 1;
            // "z" alone keeps one block and "z8" gives eight; "z0", "z5000" and "y" fail.
            if (flag[0] != 'z' || (flag.size() > 1 && (!parseNumber(flag.substr(1), blocks) || blocks < 1 || blocks > 4096)))
                fail("flag \"" + flag + "\" is not z or zN with N from 1 to 4096");
            r.compressed = true;
            r.blocks = static_cast<int>(blocks);
        }
        resources.push_back(std::move(r));
    }
    if (in.bad()) throw ManifestError("the manifest could not be read");
    return resources;
}

}  // namespace romgen
