// The box through which every tool of one session finds the current turn: its execution context
// (absent: every call is handed back) and its interceptor. Replaced at the start of each turn.
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "ai-core/tools/AIToolExecution.h"
#include "ai-on-device/tools/ToolCallInterceptor.h"
#include "common/Locked.h"

namespace VarekAIFoundationModels {

class ToolContextBox final {
  public:
    struct Current {
        std::optional<VarekAICore::AIToolExecution> execution;
        std::shared_ptr<ToolCallInterceptor> interceptor;
    };

    explicit ToolContextBox(
        std::optional<VarekAICore::AIToolExecution> execution = std::nullopt,
        std::shared_ptr<ToolCallInterceptor> interceptor = std::make_shared<ToolCallInterceptor>())
        : current_(Current{std::move(execution), std::move(interceptor)}) {}

    Current current() {
        return current_.withLock([](Current& current) { return current; });
    }
    void replace(std::optional<VarekAICore::AIToolExecution> execution,
                 std::shared_ptr<ToolCallInterceptor> interceptor) {
        current_.withLock([&](Current& current) {
            current = Current{std::move(execution), std::move(interceptor)};
        });
    }

  private:
    OmbryCommon::Locked<Current> current_;
};

}  // namespace VarekAIFoundationModels
