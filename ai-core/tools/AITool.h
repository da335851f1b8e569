#pragma once

#include <optional>
#include <set>
#include <string>

#include "ai-core/schema/AIJSONSchema.h"
#include "ai-core/tools/AIToolCall.h"
#include "platform/async/Async.h"

namespace VarekAICore {

// The interface every tool implements. The tool gate reads the properties afresh at every use,
// so a tool whose answers change is seen to change; implementations may be called from any
// thread.
class AITool {
  public:
    virtual ~AITool() = default;

    // The name the model calls the tool by.
    virtual std::string name() const = 0;
    virtual AIToolEffect effect() const = 0;
    // The classes of data the tool's output may carry.
    virtual std::set<AIDataClass> dataClasses() const = 0;
    // What the tool does, for the model.
    virtual std::string description() const = 0;
    // The schema of the arguments object.
    virtual AIJSONSchema parameters() const = 0;
    // The tool's own person-facing description of a call; nothing when it has none.
    virtual std::optional<std::string> preview(const AIToolValue::Object& arguments) const = 0;
    // Runs the tool. A failure with OmbryAsync::CancellationError or AIError::cancelled() is a
    // cancellation; any other failure is the tool failing.
    virtual OmbryAsync::Awaitable<AIToolOutput> execute(AIToolValue::Object arguments) = 0;

    // What a request offers the model: name, description and parameters.
    AIToolDefinition definition() const { return {name(), description(), parameters()}; }
    // The schema of an object without properties, built once and shared.
    static const AIJSONSchema& emptyParameterSchema() { return AIJSONSchema::emptyObject(); }
};

}  // namespace VarekAICore
