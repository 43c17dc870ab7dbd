// A whole romdig run on arbitrary images with scripted answers, in a fresh scratch
// folder per input that is removed afterwards. The first byte's low four bits give
// the length of the answer text that follows it; the rest is the image.
// Every run must end with one of its statuses, leave the image as it was, and leave
// only regular files and no temporary file in the output folder.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "console.h"
#include "driver.h"

namespace {

namespace fs = std::filesystem;

// Memory-backed where there is such a folder: creating and removing a folder of files
// per input costs milliseconds on a disk.
fs::path scratchRoot() {
    std::error_code ignored;
    return fs::is_directory("/dev/shm", ignored) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

std::vector<std::uint8_t> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > (std::size_t(1) << 24)) return 0;
    const std::size_t answerLength = std::min<std::size_t>(data[0] & 15, size - 1);
    const std::string answers(reinterpret_cast<const char*>(data + 1), answerLength);
    const std::vector<std::uint8_t> image(data + 1 + answerLength, data + size);

    std::string pattern = (scratchRoot() / "fuzz_run_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    const fs::path scratch = pattern;
    const fs::path imagePath = scratch / "game.z64";
    const fs::path out = scratch / "out";
    {
        std::ofstream file(imagePath, std::ios::binary);
        file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    fs::create_directory(out);

    romdig::RunOptions options;
    options.imageName = imagePath.string();
    options.outputFolder = out.string();
    std::istringstream in(answers);
    std::ostringstream printed;
    romdig::Console console(in, printed);
    const int status = romdig::runRomdig(options, console);

    bool sound = status == 0 || status == 1 || status == 255;
    sound = sound && readAll(imagePath) == image;
    for (const auto& entry : fs::directory_iterator(out)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || entry.is_symlink() || name.rfind(".romdig-", 0) == 0) sound = false;
    }
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    if (!sound) std::abort();
    return 0;
}
