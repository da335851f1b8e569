/*
 * Reads and extends a turn's call record; both getters return copies made under the lock, so
 * callers can iterate while other calls still append.
 */
#include "ai-on-device/tools/ToolCallInterceptor.h"

namespace VarekAIFoundationModels {

std::vector<VarekAICore::AIToolCall> ToolCallInterceptor::values() {
    return withLock([](Record& record) { return record.values; });
}

std::vector<VarekAICore::AIMessage> ToolCallInterceptor::executed() {
    return withLock([](Record& record) { return record.executed; });
}

void recordExecutedCall(ToolCallInterceptor::Record& record, const VarekAICore::AIToolCall& call,
                        const VarekAICore::AIToolOutput& output) {
    // The pair stays adjacent because the caller holds the lock across both appends.
    record.executed.push_back(VarekAICore::AIMessage::assistant("", {call}));
    record.executed.push_back(
        VarekAICore::AIMessage::tool(call.id, call.name, output.text, output.dataClasses));
}

}  // namespace VarekAIFoundationModels
