// The one place that turns any failure of the on-device backend into an AIError: an AIError
// passes unchanged, a cancellation becomes cancelled, the model layer's error families map by
// case where the running system version has them, anything else is provider "unknown".
#pragma once

#include <exception>

#include "ai-core/errors/AIError.h"

namespace VarekAIFoundationModels {

struct AppleErrorMapping {
    // The version of the newer error families, and of the generation errors.
    static constexpr int newerErrorsMajorVersion = 27;
    static constexpr int generationErrorsMajorVersion = 26;

    // Never throws.
    static VarekAICore::AIError map(std::exception_ptr failure) noexcept;
};

}  // namespace VarekAIFoundationModels
