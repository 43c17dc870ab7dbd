// The Italian wording of the failure codes of the file operations.
#pragma once

#include <string>

namespace orderflip {

// Lower case, for the middle of a sentence.
std::string errorText(int code);

}  // namespace orderflip
