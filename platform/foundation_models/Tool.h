// A tool a session's model may call while it answers: its name and description for the model,
// the schema of its arguments, and the call, which returns the text the model reads.
#pragma once

#include <string>

#include "platform/async/Async.h"
#include "platform/foundation_models/GeneratedContent.h"
#include "platform/foundation_models/GenerationSchema.h"

namespace OmbryFoundationModels {

class Tool {
  public:
    virtual ~Tool() = default;
    virtual std::string name() const = 0;
    virtual std::string description() const = 0;
    virtual const GenerationSchema& parameters() const = 0;
    // May be called from any task, several at once.
    virtual OmbryAsync::Awaitable<std::string> call(GeneratedContent arguments) = 0;
};

}  // namespace OmbryFoundationModels
