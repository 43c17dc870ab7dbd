#include "test_support.h"
#include "test_platform.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace romdig::test {

ScratchDir::ScratchDir() : previous_(std::filesystem::current_path()) {
    path_ = makeScratchFolder("romdig-test-");
    std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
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

}  // namespace romdig::test
