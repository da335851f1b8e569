// One turn's record of tool calls: those handed back to the caller (values) and the two messages
// of each call that ran inside the session (executed). Shared by the turn's tools, which may call
// at once; both lists only grow, in the order the calls reached the lock.
#pragma once

#include <vector>

#include "ai-core/base/UUID.h"
#include "ai-core/model/AIMessage.h"
#include "ai-core/tools/AIToolCall.h"
#include "common/Locked.h"

namespace VarekAIFoundationModels {

class ToolCallInterceptor final {
  public:
    struct Record {
        std::vector<VarekAICore::AIToolCall> values;
        std::vector<VarekAICore::AIMessage> executed;
    };

    const VarekAICore::UUID& identity() const { return identity_; }
    std::vector<VarekAICore::AIToolCall> values();
    std::vector<VarekAICore::AIMessage> executed();

    // Runs the body under the interceptor's lock.
    template <typename Body>
    auto withLock(Body&& body) {
        return record_.withLock(std::forward<Body>(body));
    }

  private:
    const VarekAICore::UUID identity_ = VarekAICore::UUID::random();
    OmbryCommon::Locked<Record> record_;
};

// Appends the assistant message carrying the call and the tool message carrying its output;
// the caller holds the interceptor's lock (it passes the record).
void recordExecutedCall(ToolCallInterceptor::Record& record, const VarekAICore::AIToolCall& call,
                        const VarekAICore::AIToolOutput& output);

}  // namespace VarekAIFoundationModels
