// MD5 and SHA-1 from the system's own cryptography: OpenSSL's libcrypto on Linux,
// CNG (bcrypt.dll) on Windows, where no OpenSSL build comes with the toolchain.
#pragma once

#include <memory>
#include <string>

#include "image.h"

namespace romdig::platform {

enum class HashKind { md5, sha1 };

// A digest fed piece by piece, so that hashing can follow bytes as they are made.
class Hasher {
public:
    explicit Hasher(HashKind kind);
    ~Hasher();
    Hasher(const Hasher&) = delete;
    Hasher& operator=(const Hasher&) = delete;

    void update(Bytes data);
    // The digest as lowercase hex, or "unavailable" when the library refused.
    std::string finishHex();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The digest of `data` in one call.
std::string hashHex(HashKind kind, Bytes data);

}  // namespace romdig::platform
