/*
 * Supplies a scriptable tool, a body that fails and small builders for calls and permissions. The
 * tool's getters return what its fields hold at the time of the call. A run counts itself, waits
 * on the latch if there is one, and then either hands over to the custom body or returns the
 * stored output.
 */
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "ai-core/gate/AIToolGate.h"
#include "ai-core/tools/AITool.h"
#include "platform/async/OneShot.h"

namespace VarekAICore::Testing {

// A tool written for tests: its properties are plain fields a test may change between calls,
// and it counts its runs. With a latch, a run waits until the test opens it.
class FakeTool : public AITool {
  public:
    using Execute = std::function<OmbryAsync::Awaitable<AIToolOutput>(AIToolValue::Object)>;

    FakeTool(std::string name, AIToolEffect effect,
             std::set<AIDataClass> classes = {AIDataClass::noUserData})
        : nameValue(std::move(name)),
          effectValue(std::move(effect)),
          classesValue(std::move(classes)) {}

    std::string nameValue;
    AIToolEffect effectValue;
    std::set<AIDataClass> classesValue;
    std::string descriptionValue = "a tool for tests";
    AIJSONSchema schema = AITool::emptyParameterSchema();
    std::optional<std::string> previewValue;
    AIToolOutput outputValue{"output", {"c1"}};
    // When set, its result is used and outputValue is ignored.
    Execute onExecute;
    // Null means that runs do not wait.
    std::shared_ptr<OmbryAsync::OneShot<bool>> latch;
    std::atomic<int> executions{0};

    std::string name() const override { return nameValue; }
    AIToolEffect effect() const override { return effectValue; }
    std::set<AIDataClass> dataClasses() const override { return classesValue; }
    std::string description() const override { return descriptionValue; }
    AIJSONSchema parameters() const override { return schema; }
    std::optional<std::string> preview(const AIToolValue::Object&) const override {
        return previewValue;
    }
    OmbryAsync::Awaitable<AIToolOutput> execute(AIToolValue::Object arguments) override {
        // Counted before the latch and the body, so a test can see that a run has begun while it
        // is still held, and failed runs count too.
        ++executions;
        if (latch) {
            // Only the opening matters; the value it carries is dropped.
            auto waiting = latch->value();
            co_await std::move(waiting);
        }
        if (onExecute) {
            auto running = onExecute(std::move(arguments));
            co_return co_await std::move(running);
        }
        co_return outputValue;
    }
};

// The exception pointer is kept in the returned function, so the same failure can be thrown on
// each run.
inline FakeTool::Execute failingWith(std::exception_ptr failure) {
    return [failure](AIToolValue::Object) -> OmbryAsync::Awaitable<AIToolOutput> {
        std::rethrow_exception(failure);
        // Never reached, but without it the lambda would not be a coroutine and the failure would
        // leave the call itself instead of the await.
        co_return AIToolOutput{"", {}};
    };
}

inline AIToolCall toolCall(std::string id, std::string name, AIToolValue::Object arguments = {}) {
    return AIToolCall{std::move(id), std::move(name), std::move(arguments)};
}

// Permitted data classes that are always available.
inline AIToolGate::PermittedDataClasses permitting(std::set<AIDataClass> classes) {
    // The coroutine reads the classes from the lambda object, so that object must live until the
    // awaitable has finished.
    return [classes](AIActionProposal) -> OmbryAsync::Awaitable<std::set<AIDataClass>> {
        co_return classes;
    };
}

}  // namespace VarekAICore::Testing
