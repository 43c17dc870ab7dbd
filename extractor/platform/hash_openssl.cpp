#include "platform/hash.h"

#include <openssl/evp.h>

#include "platform/hex_digest.h"

namespace romdig::platform {

std::string hashHex(HashKind kind, Bytes data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    const EVP_MD* type = kind == HashKind::md5 ? EVP_md5() : EVP_sha1();
    if (EVP_Digest(data.data(), data.size(), digest, &length, type, nullptr) != 1) return "unavailable";
    return hexDigest(digest, length);
}

}  // namespace romdig::platform
