// Thrown by a bridged tool that handed its call back to the caller: the platform call ends, and
// the response core returns the interceptor's calls. Names the interceptor that recorded it.
#pragma once

#include <string>

#include "ai-core/base/UUID.h"
#include "common/CaseFailure.h"

namespace VarekAIFoundationModels {

enum class ToolCallInterceptedCase { intercepted };

class ToolCallIntercepted final
    : public OmbryCommon::CaseFailure<ToolCallInterceptedCase, VarekAICore::UUID> {
  public:
    explicit ToolCallIntercepted(VarekAICore::UUID interceptorID)
        : CaseFailure(ToolCallInterceptedCase::intercepted, interceptorID),
          description_("ToolCallIntercepted(" + interceptorID.text() + ")") {}
    const VarekAICore::UUID& interceptorID() const { return payload(); }
    const char* what() const noexcept override { return description_.c_str(); }

  private:
    std::string description_;
};

}  // namespace VarekAIFoundationModels
