// An extraction of an arbitrary image, then pack over the untouched folder, in a fresh
// scratch folder per input that is removed afterwards. The first byte's lowest bit
// chooses whether rows keep their names when names and rows differ in number, the next
// one whether rows whose names meet get files of their own, as in a batch run; the rest
// is the image. Whatever the image, pack must end with one of its statuses and leave no
// temporary file; after a whole extraction it must not refuse the folder, and what it
// writes must be the image itself in big endian.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "commands/pack.h"
#include "console.h"
#include "driver.h"

namespace {

namespace fs = std::filesystem;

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
    const bool useNames = (data[0] & 1) != 0;
    const bool renameCollisions = (data[0] & 2) != 0;
    const std::vector<std::uint8_t> image(data + 1, data + size);

    std::string pattern = (scratchRoot() / "fuzz_pack_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    const fs::path scratch = pattern;
    const fs::path imagePath = scratch / "game.z64";
    const fs::path out = scratch / "out";
    const fs::path packed = scratch / "packed.z64";
    {
        std::ofstream file(imagePath, std::ios::binary);
        file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    fs::create_directory(out);

    romdig::RunOptions options;
    options.imageName = imagePath.string();
    options.outputFolder = out.string();
    options.tableInOutputFolder = true;
    options.cellStyle = romdig::CellStyle::hidden;
    options.answers.refuseUnknownOrder = true;
    options.answers.continueScans = true;
    options.answers.sizeMismatch = useNames ? romdig::Reconciliation::useNames : romdig::Reconciliation::useAddresses;
    options.answers.existing = romdig::ExistingPolicy::skip;
    options.renameCollisions = renameCollisions;
    std::istringstream in;
    std::ostringstream printed;
    romdig::Console console(in, printed, &printed);
    const int extracted = romdig::runRomdig(options, console);

    std::ostringstream packOut, packErr;
    const int status = romdig::runPack({.image = imagePath.string(), .folder = out.string(), .output = packed.string()},
                                       packOut, packErr);
    bool sound = status == 0 || status == 1 || status == 2;
    if (extracted == romdig::exitDone) {
        sound = sound && status != 1;
        if (status == 0) {
            std::vector<std::uint8_t> bigEndian = image;
            if (const auto order = romdig::detectByteOrder(image)) romdig::toBigEndian(bigEndian, *order);
            sound = sound && readAll(packed) == bigEndian;
        }
    }
    sound = sound && readAll(imagePath) == image;
    for (const auto& entry : fs::directory_iterator(scratch)) {
        if (entry.path().filename().string()[0] == '.') sound = false;
    }
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    if (!sound) {
        std::fprintf(stderr, "extraction %d, pack %d\n%s%s", extracted, status, packOut.str().c_str(), packErr.str().c_str());
        std::abort();
    }
    return 0;
}
