// How a response is sampled and how long it may be.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation_models/ContextOptions.h"

namespace OmbryFoundationModels {

struct GenerationOptions {
    enum class Sampling { greedy, random };
    // Absent: greedy when the temperature is absent or 0, else random.
    std::optional<Sampling> sampling;
    std::optional<double> temperature;
    std::optional<std::int64_t> maximumResponseTokens;
    // The local runtime only: a GBNF grammar (root rule "root") the answer must follow until the
    // model has called a tool; the rounds after tool outputs are free text. A response schema,
    // when given, takes its place.
    std::optional<std::string> toolCallGrammar;
    // Sent only when the caller asks for reasoning; the local runtime does not reason.
    std::optional<ContextOptions> contextOptions;
};

}  // namespace OmbryFoundationModels
