// Helpers of the on-device backend's tests: the error code a body throws, and waiting for a
// condition with a deadline.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "ai-core/errors/AIError.h"
#include "ai-on-device/tools/ToolCallIntercepted.h"

namespace VarekAIFoundationModels::Testing {

// The AIError's code; "intercepted" for ToolCallIntercepted; "no error"; "other".
template <typename Body>
std::string failureCode(Body&& body) {
    try {
        body();
    } catch (const VarekAICore::AIError& error) {
        return error.code();
    } catch (const ToolCallIntercepted&) {
        return "intercepted";
    } catch (...) {
        return "other";
    }
    return "no error";
}

inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::seconds deadline = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace VarekAIFoundationModels::Testing
