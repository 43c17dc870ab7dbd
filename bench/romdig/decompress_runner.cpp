// The decompress command as its own process, so that the benchmark sees its time and
// peak memory as a user would: decompress_runner IMAGE OUT.
#include <iostream>

#include "decompress.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: decompress_runner IMAGE OUT\n";
        return 2;
    }
    romdig::DecompressOptions options;
    options.image = argv[1];
    options.output = argv[2];
    return romdig::runDecompress(options, std::cout, std::cerr);
}
