// A fresh folder under the working directory for one test's files, removed after.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orderflip::testing {

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

using ByteVector = std::vector<std::uint8_t>;

void writeBytes(const std::string& path, const ByteVector& bytes);
ByteVector readBytes(const std::string& path);

}  // namespace orderflip::testing
