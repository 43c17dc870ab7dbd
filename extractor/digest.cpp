#include "digest.h"

#include <future>

#include "platform/hash.h"

namespace romdig {

ImageDigests digestImage(Bytes data) {
    using platform::HashKind;
    // On images of tens of megabytes each hash takes longer than the rest of a command.
    auto md5 = std::async(std::launch::async, [data] { return platform::hashHex(HashKind::md5, data); });
    std::string sha1 = platform::hashHex(HashKind::sha1, data);
    return {md5.get(), std::move(sha1)};
}

}  // namespace romdig
