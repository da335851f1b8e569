// The case of the failure a call throws, for tables of refusals.
#pragma once

#include <gtest/gtest.h>

#include <optional>

namespace OmbryLibrary::Testing {

// The case of the Failure the body throws; nothing (and a test failure) when it returns. Other
// exceptions pass through.
template <typename Failure, typename Body>
std::optional<typename Failure::Case> failureCaseOf(Body&& body) {
    try {
        body();
    } catch (const Failure& failure) {
        return failure.failureCase();
    }
    ADD_FAILURE() << "no failure thrown";
    return std::nullopt;
}

}  // namespace OmbryLibrary::Testing
