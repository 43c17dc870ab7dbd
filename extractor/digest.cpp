#include "digest.h"

#include <future>

#include <openssl/evp.h>

namespace romdig {
namespace {

std::string hexOf(const unsigned char* digest, unsigned length) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned i = 0; i < length; ++i) {
        text.push_back(digits[digest[i] >> 4]);
        text.push_back(digits[digest[i] & 15]);
    }
    return text;
}

std::string digestHex(const EVP_MD* type, Bytes data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &length, type, nullptr) != 1)
        return "unavailable";
    return hexOf(digest, length);
}

}  // namespace

ImageDigests digestImage(Bytes data) {
    // On images of tens of megabytes each hash takes longer than the rest of a command.
    auto md5 = std::async(std::launch::async, [data] { return digestHex(EVP_md5(), data); });
    std::string sha1 = digestHex(EVP_sha1(), data);
    return {md5.get(), std::move(sha1)};
}

}  // namespace romdig
