// unpackYaz0Blocks on arbitrary files. Runs inside a scratch folder made once and
// removed at exit; the block files of each input are deleted after it.
#include "console.h"
#include "platform/output_folder.h"
#include "unpack.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

std::filesystem::path scratch;

void removeScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Block files are written for every input: memory-backed /dev/shm keeps that fast.
    std::error_code ignored;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ignored)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string pattern = (base / "fuzz_unpack_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    scratch = pattern;
    std::atexit(removeScratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    romdig::OutputFolder folder(scratch.string());
    std::istringstream in;
    std::ostringstream out;
    romdig::Console console(in, out);
    const romdig::UnpackResult result = romdig::unpackYaz0Blocks({data, size}, "f", folder, console);
    for (const auto& entry : std::filesystem::directory_iterator(scratch)) std::filesystem::remove(entry.path());
    // Names are short and the folder is ours: every block file must be created.
    if (result.status == romdig::UnpackStatus::cannotCreate) std::abort();
    return 0;
}
