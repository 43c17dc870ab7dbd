// romgen: writes sample ROM images for romdig's tests, benchmarks and demo.
#include <iostream>

#include "romgen_cli.h"

int main(int argc, char** argv) {
    return romgen::runRomgen(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
