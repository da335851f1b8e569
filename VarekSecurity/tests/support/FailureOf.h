#pragma once

#include <optional>

namespace VarekSecurity::Testing {

// The failure an operation throws, or nothing when it succeeds (or throws something else, which
// then propagates).
template <typename Failure, typename Operation>
std::optional<Failure> failureOf(Operation operation) {
    try {
        operation();
    } catch (const Failure& failure) {
        return failure;
    }
    return std::nullopt;
}

}  // namespace VarekSecurity::Testing
