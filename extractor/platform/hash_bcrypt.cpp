#include "platform/hash.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>

#include "platform/hex_digest.h"

namespace romdig::platform {

std::string hashHex(HashKind kind, Bytes data) {
    const wchar_t* algorithm = kind == HashKind::md5 ? BCRYPT_MD5_ALGORITHM : BCRYPT_SHA1_ALGORITHM;
    BCRYPT_ALG_HANDLE provider = nullptr;
    if (BCryptOpenAlgorithmProvider(&provider, algorithm, nullptr, 0) < 0) return "unavailable";
    BCRYPT_HASH_HANDLE hash = nullptr;
    unsigned char digest[20] = {};
    const ULONG length = kind == HashKind::md5 ? 16 : 20;
    bool ok = BCryptCreateHash(provider, &hash, nullptr, 0, nullptr, 0, 0) >= 0;
    // BCryptHashData takes a ULONG length: feed big images in pieces.
    for (std::size_t done = 0; ok && done < data.size();) {
        const std::size_t piece = std::min<std::size_t>(data.size() - done, 1u << 30);
        ok = BCryptHashData(hash, const_cast<PUCHAR>(data.data() + done), static_cast<ULONG>(piece), 0) >= 0;
        done += piece;
    }
    ok = ok && BCryptFinishHash(hash, digest, length, 0) >= 0;
    if (hash != nullptr) BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(provider, 0);
    return ok ? hexDigest(digest, length) : "unavailable";
}

}  // namespace romdig::platform
