/*
 * Implements the shared fixtures. ScratchDir moves into a fresh folder from makeScratchFolder and,
 * on destruction, moves back and removes it; the byte helpers read and write whole files; countOf
 * counts matches; literalYaz0Block builds Yaz0 data byte by byte.
 */
#include "test_support.h"
#include "test_platform.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace romdig::test {

// previous_ is captured in the initializer list, before the constructor body changes the current
// folder.
ScratchDir::ScratchDir() : previous_(std::filesystem::current_path()) {
    path_ = makeScratchFolder("romdig-test-");
    std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
    // The folder is left before it is removed, and removal errors go into an error_code, so the
    // destructor does not throw.
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

const std::string nameQuestion =
    "Scan has yielded no results in the typical detection area. This ROM most likely\n"
    "does not contain a name database.  There is a slight chance that it could be\n"
    "in the higher address ranges.  Continue scanning? (Y/N/y/n) ";
const std::string tableQuestion =
    "Scan has yielded no results in the typical detection area. This ROM most likely\n"
    "does not contain an address database. There is a slight chance that it could be\n"
    "in the higher address ranges.  Continue scanning? (Y/N/y/n) ";

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // Searching again from at + 1 counts overlapping matches: "aa" occurs twice in "aaa".
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

void writeBytes(const std::filesystem::path& path, const ByteVector& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

ByteVector readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return ByteVector(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ByteVector literalYaz0Block(const ByteVector& data, std::uint32_t declared) {
    // Header layout: the magic, the declared size as four big-endian bytes, then eight zero bytes.
    ByteVector block = {'Y', 'a', 'z', '0', std::uint8_t(declared >> 24), std::uint8_t(declared >> 16),
                        std::uint8_t(declared >> 8), std::uint8_t(declared), 0, 0, 0, 0, 0, 0, 0, 0};
    for (std::size_t i = 0; i < data.size(); i += 8) {
        const std::size_t n = std::min<std::size_t>(8, data.size() - i);
        // Each group gets a code byte whose top n bits are set, one per literal byte that follows.
        // A full group gives 0xFF00 >> 8 = 0xFF; a last group of 3 gives 0xFF00 >> 3 = 0x1FE0,
        // truncated to 0xE0.
        block.push_back(static_cast<std::uint8_t>(0xFF00 >> n));
        block.insert(block.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                     data.begin() + static_cast<std::ptrdiff_t>(i + n));
    }
    return block;
}

}  // namespace romdig::test
