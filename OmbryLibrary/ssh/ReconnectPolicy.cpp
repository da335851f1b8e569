#include "OmbryLibrary/ssh/ReconnectPolicy.h"

#include <algorithm>
#include <cmath>

namespace OmbryLibrary {

namespace {

// 2^exponent capped, without overflowing for a large exponent.
double cappedPowerOfTwo(std::int64_t exponent) {
    constexpr std::int64_t exponentPastCap = 6;  // 2^6 > maximumDelaySeconds
    const std::int64_t bounded = std::clamp<std::int64_t>(exponent, 0, exponentPastCap);
    return std::min(std::ldexp(1.0, static_cast<int>(bounded)),
                    ReconnectPolicy::maximumDelaySeconds);
}

}  // namespace

ReconnectPolicy::Decision ReconnectPolicy::decide(std::int32_t exitStatus, std::int64_t attempts,
                                                  bool autoReconnect, double sessionDuration) {
    if (exitStatus == 0) return Decision::close();
    if (!autoReconnect || exitStatus != connectionLostStatus) return Decision::giveUp();
    if (sessionDuration > freshSessionSeconds) return Decision::retry(1, delay(1));
    if (attempts >= maxAttempts) return Decision::giveUp();
    const std::int64_t made = std::max<std::int64_t>(attempts, 0);
    return Decision::retry(made + 1, cappedPowerOfTwo(made));
}

double ReconnectPolicy::delay(std::int64_t attempt) {
    return cappedPowerOfTwo(std::max<std::int64_t>(attempt, 1) - 1);
}

}  // namespace OmbryLibrary
