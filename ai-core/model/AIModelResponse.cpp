/*
 * Converts token usage to and from JSON through one table that pairs each key with a member
 * pointer, so writing and reading share the same names and the table's order is the order of the
 * written keys.
 */
#include "ai-core/model/AIModelResponse.h"

#include "ai-core/base/AIDecodingError.h"

namespace VarekAICore {

namespace {
constexpr std::pair<const char*, std::optional<std::int64_t> AITokenUsage::*> usageKeys[] = {
    {"inputTokens", &AITokenUsage::inputTokens},
    {"outputTokens", &AITokenUsage::outputTokens},
    {"cachedInputTokens", &AITokenUsage::cachedInputTokens},
    {"reasoningTokens", &AITokenUsage::reasoningTokens},
};
}  // namespace

void to_json(nlohmann::ordered_json& json, const AITokenUsage& usage) {
    json = nlohmann::ordered_json::object();
    for (const auto& [key, field] : usageKeys)
        if (usage.*field) json[key] = *(usage.*field);
}

void from_json(const nlohmann::json& json, AITokenUsage& usage) {
    JSONRead::object(json, "AITokenUsage");
    for (const auto& [key, field] : usageKeys) {
        // Clearing first keeps a reused object from holding an old count when the key is missing.
        usage.*field = std::nullopt;
        if (auto value = JSONRead::optional(json, key)) usage.*field = JSONRead::integer(*value);
    }
}

}  // namespace VarekAICore
