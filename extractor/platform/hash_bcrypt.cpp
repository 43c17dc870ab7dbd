/*
 * Implements Hasher over Windows CNG. The constructor opens an MD5 or SHA-1 provider and a hash
 * object, update feeds data, and finishHex reads the digest out as hex. A single ok flag records
 * the first failing call. Once it is false, later updates skip the library and finishHex returns
 * "unavailable".
 */
#include "platform/hash.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>

#include "platform/hex_digest.h"

namespace romdig::platform {

struct Hasher::State {
    BCRYPT_ALG_HANDLE provider = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    // Digest size in bytes: 16 for MD5, 20 for SHA-1. It is also how much BCryptFinishHash is
    // asked to write.
    ULONG length = 0;
    bool ok = false;
    ~State() {
        // The hash object is destroyed before the provider it was created from.
        if (hash != nullptr) BCryptDestroyHash(hash);
        if (provider != nullptr) BCryptCloseAlgorithmProvider(provider, 0);
    }
};

Hasher::Hasher(HashKind kind) : state_(std::make_unique<State>()) {
    const wchar_t* algorithm = kind == HashKind::md5 ? BCRYPT_MD5_ALGORITHM : BCRYPT_SHA1_ALGORITHM;
    state_->length = kind == HashKind::md5 ? 16 : 20;
    // NTSTATUS success codes are never negative, hence the >= 0 tests.
    state_->ok = BCryptOpenAlgorithmProvider(&state_->provider, algorithm, nullptr, 0) >= 0 &&
                 BCryptCreateHash(state_->provider, &state_->hash, nullptr, 0, nullptr, 0, 0) >= 0;
}

Hasher::~Hasher() = default;

void Hasher::update(Bytes data) {
    // BCryptHashData takes a ULONG length: feed big pieces in parts.
    for (std::size_t done = 0; state_->ok && done < data.size();) {
        // Pieces of at most 1u << 30 bytes keep each length within a ULONG.
        const std::size_t piece = std::min<std::size_t>(data.size() - done, 1u << 30);
        state_->ok = BCryptHashData(state_->hash, const_cast<PUCHAR>(data.data() + done), static_cast<ULONG>(piece), 0) >= 0;
        done += piece;
    }
}

std::string Hasher::finishHex() {
    // Twenty bytes hold the larger of the two digests.
    unsigned char digest[20] = {};
    state_->ok = state_->ok && BCryptFinishHash(state_->hash, digest, state_->length, 0) >= 0;
    return state_->ok ? hexDigest(digest, state_->length) : "unavailable";
}

std::string hashHex(HashKind kind, Bytes data) {
    Hasher hasher(kind);
    hasher.update(data);
    return hasher.finishHex();
}

}  // namespace romdig::platform
