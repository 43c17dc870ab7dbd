// Small fixtures shared by romdig's tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"

namespace romdig::test {

using ByteVector = std::vector<std::uint8_t>;

// An image of `size` zero bytes with pieces written at given offsets.
class ImageBuilder {
public:
    explicit ImageBuilder(std::size_t size) : bytes_(size, 0) {}
    ImageBuilder& put(std::size_t offset, std::string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i) bytes_.at(offset + i) = std::uint8_t(text[i]);
        return *this;
    }
    ImageBuilder& putBytes(std::size_t offset, std::initializer_list<int> values) {
        for (int v : values) bytes_.at(offset++) = std::uint8_t(v);
        return *this;
    }
    ImageBuilder& putWords(std::size_t offset, std::initializer_list<std::uint32_t> words) {
        for (std::uint32_t w : words) {
            for (int shift = 24; shift >= 0; shift -= 8) bytes_.at(offset++) = std::uint8_t(w >> shift);
        }
        return *this;
    }
    ImageBuilder& putData(std::size_t offset, const ByteVector& data) {
        for (std::uint8_t b : data) bytes_.at(offset++) = b;
        return *this;
    }
    ImageBuilder& pairSwap() {
        for (std::size_t i = 0; i + 1 < bytes_.size(); i += 2) std::swap(bytes_[i], bytes_[i + 1]);
        return *this;
    }
    const ByteVector& bytes() const { return bytes_; }

private:
    ByteVector bytes_;
};

// A console over a fixed answer text, capturing everything printed.
struct ScriptedConsole {
    explicit ScriptedConsole(std::string answers = "") : in(std::move(answers)), console(in, out) {}
    std::string printed() const { return out.str(); }
    std::istringstream in;
    std::ostringstream out;
    Console console;
};

// Runs a test inside a fresh scratch folder and returns to where it was.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

// The continue questions of the two scans, as printed.
extern const std::string nameQuestion;
extern const std::string tableQuestion;

// How often `part` occurs in `text`.
std::size_t countOf(const std::string& text, const std::string& part);

void writeBytes(const std::filesystem::path& path, const ByteVector& bytes);

// A Yaz0 block (header and stream) whose stream holds `data` as literals only, so that
// its bytes can be placed by hand; `declared` goes into the header as it is.
ByteVector literalYaz0Block(const ByteVector& data, std::uint32_t declared);
ByteVector readBytes(const std::filesystem::path& path);

}  // namespace romdig::test
