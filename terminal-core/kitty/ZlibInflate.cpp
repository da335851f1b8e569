/*
 * Runs zlib's inflate in a loop over an output block that doubles whenever it fills, up to the
 * image byte limit. OutputBlock owns that block, so an early return frees it, while the z_stream
 * must be closed with inflateEnd once inflateInit has succeeded. The running totals consumed and
 * produced carry the position between rounds, since zlib's own counters are narrower. At the end
 * the bytes move to the caller in a block of exactly their length.
 */
#include "kitty/ZlibInflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/CoreLog.h"
#include "kitty/KittyLimits.h"

namespace zaririrovi {

namespace {

void logDecodeError(const char* message) noexcept {
    logMessage(LogLevel::warning, LogScope::zlib, "decode err=", std::string_view(message));
}

// Owns the output block while inflating.
struct OutputBlock {
    Allocator& allocator;
    std::byte* data = nullptr;
    uint64_t capacity = 0;
    ~OutputBlock() { allocator.deallocateArray(data, capacity); }

    // Allocates before releasing, so a refused request leaves the old block and its contents as
    // they were. The first used bytes are carried over.
    bool grow(uint64_t capacityWanted, uint64_t used) noexcept {
        auto* bigger = allocator.allocateArray<std::byte>(capacityWanted);
        if (bigger == nullptr) return false;
        if (used != 0) std::memcpy(bigger, data, used);
        allocator.deallocateArray(data, capacity);
        data = bigger;
        capacity = capacityWanted;
        return true;
    }
};

}  // namespace

Result<InflatedBytes> inflateZlib(std::span<const std::byte> input, std::optional<uint64_t> expected,
                                  Allocator& allocator) noexcept {
    constexpr uint64_t limit = KittyLimits::maxImageBytes;
    // Comparing with half the limit first keeps the doubling from passing it: 10 input bytes give
    // 20, anything above limit / 2 gives the limit.
    const uint64_t doubled = input.size() > limit / 2 ? limit : uint64_t{input.size()} * 2;
    OutputBlock out{allocator};
    // The lower bound of 1 matters for empty input or an expected length of 0, because a capacity
    // of 0 would stay 0 when doubled.
    if (!out.grow(std::clamp<uint64_t>(expected.value_or(doubled), 1, limit), 0)) {
        return CoreError::outOfMemory;
    }
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        logDecodeError(stream.msg != nullptr ? stream.msg : "initialization failed");
        return CoreError::decompressionFailed;
    }
    uint64_t consumed = 0;
    uint64_t produced = 0;
    int result = Z_OK;
    while (true) {
        // zlib counts in 32 bits: hand it the input and output in windows.
        constexpr uint64_t window = std::numeric_limits<uInt>::max();
        const uint64_t inputLeft = input.size() - consumed;
        const uint64_t outputLeft = out.capacity - produced;
        // Pointers are rebuilt from the totals each round, as grow may have moved the block.
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(input.data() + consumed));
        stream.avail_in = static_cast<uInt>(std::min(inputLeft, window));
        stream.next_out = reinterpret_cast<Bytef*>(out.data + produced);
        stream.avail_out = static_cast<uInt>(std::min(outputLeft, window));
        const uInt inBefore = stream.avail_in;
        const uInt outBefore = stream.avail_out;
        result = inflate(&stream, Z_NO_FLUSH);
        consumed += inBefore - stream.avail_in;
        produced += outBefore - stream.avail_out;
        if (result == Z_STREAM_END) break;
        if (result == Z_OK) continue;
        // A full block is tested before exhausted input: inflate reports Z_BUF_ERROR when it can
        // make no progress, which is not fatal, so decoding resumes with more room. A 50-byte
        // result starting at 20 grows to 40, then 80, limit permitting.
        if (result == Z_BUF_ERROR && produced == out.capacity) {
            if (out.capacity >= limit) break;
            if (!out.grow(std::min(out.capacity * 2, limit), produced)) {
                inflateEnd(&stream);
                return CoreError::outOfMemory;
            }
            continue;
        }
        if (result == Z_BUF_ERROR && consumed == input.size()) {
            logDecodeError("base: short read");
        } else {
            logDecodeError(stream.msg != nullptr ? stream.msg : "invalid stream");
        }
        break;
    }
    inflateEnd(&stream);
    // Reaching the stream's end is not enough; input left over after it fails too.
    if (result != Z_STREAM_END || consumed != input.size()) {
        return CoreError::decompressionFailed;
    }
    InflatedBytes inflated;
    // A completely filled block is handed over as it is, and clearing out's fields stops its
    // destructor from freeing it. Otherwise the bytes are copied to an exact-size block and the
    // larger one is freed on return.
    if (produced == out.capacity) {
        inflated.data = out.data;
        out.data = nullptr;
        out.capacity = 0;
    } else {
        inflated.data = allocator.allocateArray<std::byte>(produced);
        // A null block is an error only when there are bytes to hold; an empty result is valid.
        if (inflated.data == nullptr && produced != 0) return CoreError::outOfMemory;
        if (produced != 0) std::memcpy(inflated.data, out.data, produced);
    }
    inflated.length = produced;
    return inflated;
}

}  // namespace zaririrovi
