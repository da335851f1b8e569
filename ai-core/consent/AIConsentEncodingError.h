#pragma once

#include "common/CaseFailure.h"

namespace VarekAICore {

// Why consent records could not be written as JSON.
enum class AIConsentEncodingCase { nonFiniteDate };

class AIConsentEncodingError final : public OmbryCommon::CaseFailure<AIConsentEncodingCase> {
  public:
    explicit AIConsentEncodingError(Case failureCase) : CaseFailure(failureCase) {}
    const char* what() const noexcept override {
        return "A consent date is not a finite number and cannot be written.";
    }
};

}  // namespace VarekAICore
