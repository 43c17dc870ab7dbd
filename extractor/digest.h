// MD5 and SHA-1 of whole images, as lowercase hex, the form published hash lists use.
#pragma once

#include <string>

#include "image.h"

namespace romdig {

struct ImageDigests {
    std::string md5, sha1;
};

// Both hashes at once: MD5 on a second thread while SHA-1 runs on the caller's.
ImageDigests digestImage(Bytes data);

}  // namespace romdig
