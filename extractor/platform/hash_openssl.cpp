/*
 * Implements Hasher over OpenSSL's EVP digest interface, with one context per Hasher that its
 * State frees. Failures stick in ok: after the first one, update skips the library and finishHex
 * returns "unavailable" instead of a digest.
 */
#include "platform/hash.h"

#include <openssl/evp.h>

#include "platform/hex_digest.h"

namespace romdig::platform {

struct Hasher::State {
    // Null when allocation fails; the constructor then leaves ok false.
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    bool ok = false;
    ~State() { EVP_MD_CTX_free(context); }
};

Hasher::Hasher(HashKind kind) : state_(std::make_unique<State>()) {
    const EVP_MD* type = kind == HashKind::md5 ? EVP_md5() : EVP_sha1();
    state_->ok = state_->context != nullptr && EVP_DigestInit_ex(state_->context, type, nullptr) == 1;
}

Hasher::~Hasher() = default;

void Hasher::update(Bytes data) {
    state_->ok = state_->ok && EVP_DigestUpdate(state_->context, data.data(), data.size()) == 1;
}

std::string Hasher::finishHex() {
    // EVP_MAX_MD_SIZE fits any digest, and EVP_DigestFinal_ex reports the actual length.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    state_->ok = state_->ok && EVP_DigestFinal_ex(state_->context, digest, &length) == 1;
    return state_->ok ? hexDigest(digest, length) : "unavailable";
}

std::string hashHex(HashKind kind, Bytes data) {
    Hasher hasher(kind);
    hasher.update(data);
    return hasher.finishHex();
}

}  // namespace romdig::platform
