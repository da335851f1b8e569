#pragma once

#include <string_view>
#include <vector>

#include "ai-core/errors/AIError.h"
#include "ai-core/tools/AIToolCall.h"

namespace VarekAICore {

class AIGenerationRequest;
struct AIModelResponse;

// Whether lists of tool calls are well formed and of bounded size. Pure; any thread.
namespace AIToolCallChecks {

constexpr std::size_t maximumCallsPerList = 64;
constexpr std::size_t maximumArgumentValues = 4096;
constexpr std::size_t maximumArgumentDepth = 32;
constexpr std::size_t maximumArgumentTextBytes = 65'536;
constexpr std::size_t maximumArgumentsJSONBytes = 65'536;

// At most 64 calls, each id and name not blank, ids pairwise different (canonically
// equivalent texts count as the same).
bool isWellFormedToolCallList(const std::vector<AIToolCall>& calls);
// The walk of one call's arguments against the value, depth, text and number limits, then the
// size of their JSON text. Iterative: deep nesting cannot exhaust the stack.
bool areToolArgumentsWithinLimits(const AIToolValue::Object& arguments);
bool hasToolCallIDAndName(std::string_view id, std::string_view name);

// Fails with a copy of failure when a check does not hold.
void validateToolCalls(const std::vector<AIToolCall>& calls, const AIError& failure);
// The calls inside the request's messages; provider "bad-request".
void validateRequestToolCalls(const AIGenerationRequest& request);
// The response's calls and those of its in-session tool messages; provider "invalid-response".
void validateResponseToolCalls(const AIModelResponse& response);

}  // namespace AIToolCallChecks

}  // namespace VarekAICore
