// A digest's bytes as lowercase hex, the form published hash lists use.
#pragma once

#include <string>

namespace romdig::platform {

inline std::string hexDigest(const unsigned char* digest, unsigned length) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned i = 0; i < length; ++i) {
        text.push_back(digits[digest[i] >> 4]);
        text.push_back(digits[digest[i] & 15]);
    }
    return text;
}

}  // namespace romdig::platform
