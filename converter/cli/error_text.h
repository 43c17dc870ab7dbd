// English wording of the converter's failure codes, for the command line.
#pragma once

#include <string>

namespace orderflip::cli {

// What a failure code of files.h means, lower case, for the middle of a line.
std::string englishErrorText(int code);

}  // namespace orderflip::cli
