// MD5 and SHA-1 of whole images, as lowercase hex, the form published hash lists use.
#pragma once

#include <string>

#include "image.h"

namespace romdig {

struct ImageDigests {
    std::string md5, sha1;
};

ImageDigests digestImage(Bytes data);

}  // namespace romdig
