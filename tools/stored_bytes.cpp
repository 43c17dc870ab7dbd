#include "stored_bytes.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

#include "yaz0_encoder.h"

namespace romgen {

std::vector<std::uint8_t> compressedBytes(std::span<const std::uint8_t> data, int blocks) {
    constexpr std::size_t gap = 8;
    const auto parts = static_cast<std::size_t>(std::max(blocks, 1));
    std::vector<std::uint8_t> out;
    for (std::size_t k = 0; k < parts; ++k) {
        if (k > 0) out.insert(out.end(), gap, fillerByte);
        const std::size_t from = data.size() * k / parts;
        const std::size_t to = data.size() * (k + 1) / parts;
        const auto block = romdig::encodeYaz0Block(data.subspan(from, to - from));
        out.insert(out.end(), block.begin(), block.end());
    }
    // Cartridges keep compressed files on 16-byte boundaries; that also keeps every
    // byte pair whole in a pair-swapped image. A stored length equal to the raw one
    // would read as a plain row, so such a file gets one more step of padding.
    out.resize((out.size() + 15) / 16 * 16, 0);
    if (out.size() == data.size()) out.resize(out.size() + 16, 0);
    return out;
}

std::vector<std::vector<std::uint8_t>> compressAll(const std::vector<Resource>& resources, bool singleBlocks) {
    std::vector<std::vector<std::uint8_t>> stored(resources.size());
    std::atomic<std::size_t> next{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    auto work = [&] {
        try {
            for (std::size_t i = next++; i < resources.size(); i = next++) {
                if (!resources[i].compressed) continue;
                stored[i] = singleBlocks ? romdig::encodeYaz0Block(resources[i].data)
                                         : compressedBytes(resources[i].data, resources[i].blocks);
            }
        } catch (...) {
            next = resources.size();  // the others stop after their current resource
            const std::lock_guard lock(failureLock);
            if (!failure) failure = std::current_exception();
        }
    };
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    {
        std::vector<std::jthread> helpers;
        for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
        work();
    }
    if (failure) std::rethrow_exception(failure);
    return stored;
}

}  // namespace romgen
