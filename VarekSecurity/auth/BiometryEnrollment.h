#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/async/Async.h"

namespace VarekSecurity {

class Authenticator;

// Detects a changed biometric enrollment against a baseline hash the caller kept.
struct BiometryEnrollment {
    enum class Verdict : std::uint8_t { unchanged, changed, unavailable, noBaseline };

    using Hash = std::optional<std::vector<std::uint8_t>>;

    // No current hash: unavailable; no baseline: noBaseline; then equal (in constant time) or
    // changed.
    static Verdict verdict(const Hash& current, const Hash& baseline);
    // The verdict for the authenticator's current hash.
    static OmbryAsync::Awaitable<Verdict> check(Hash baseline,
                                                std::shared_ptr<Authenticator> authenticator);
};

std::string_view rawValue(BiometryEnrollment::Verdict verdict);

}  // namespace VarekSecurity
