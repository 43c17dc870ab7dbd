/*
 * Makes each ScratchDir a folder under the working directory, named from the process id and a
 * per-process counter, and removes it again. Also reads and writes whole files as bytes, and
 * throws std::runtime_error when a file cannot be opened or written.
 */
#include "scratch_dir.h"

#include "test_system.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace orderflip::testing {

ScratchDir::ScratchDir() {
    // Atomic and static, so every ScratchDir in one process gets its own number, as in
    // scratch-1234-0 and then scratch-1234-1. The pid keeps names apart between processes.
    static std::atomic<int> counter{0};
    path_ = std::filesystem::current_path() /
            ("scratch-" + std::to_string(processId()) + "-" + std::to_string(counter++));
    // Clears anything left under the same name by an earlier run before the folder is created.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directory(path_);
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    // The error_code overload is used so that removal failures are ignored and not thrown from a
    // destructor.
    std::filesystem::remove_all(path_, ignored);
}

void writeBytes(const std::string& path, const ByteVector& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

ByteVector readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    // istreambuf_iterator copies every byte up to the end of the file, whitespace included.
    return ByteVector(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace orderflip::testing
