// MD5 and SHA-1 from the system's own cryptography: OpenSSL's libcrypto on Linux,
// CNG (bcrypt.dll) on Windows, where no OpenSSL build comes with the toolchain.
#pragma once

#include <string>

#include "image.h"

namespace romdig::platform {

enum class HashKind { md5, sha1 };

// The digest as lowercase hex, or "unavailable" when the library refuses.
std::string hashHex(HashKind kind, Bytes data);

}  // namespace romdig::platform
