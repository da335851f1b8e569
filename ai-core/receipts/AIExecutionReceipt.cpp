/*
 * Turns execution receipts into JSON and back, and rounds time spans to the whole milliseconds
 * that receipts use. Identifiers and dates travel as text and are parsed again on reading, where
 * unreadable text becomes a decoding error. Absent optional fields are left out when writing and
 * cleared when reading, so a receipt that is read into twice keeps nothing from the first time.
 */
#include "ai-core/receipts/AIExecutionReceipt.h"

#include <cmath>

#include "ai-core/base/AIDecodingError.h"
#include "ai-core/base/DateText.h"

namespace VarekAICore {

// The cast to seconds truncates toward zero, so the rest has the same sign as the span, and
// dividing it by 1e6 takes its ticks as nanoseconds. For 1.2345 s this gives 1000 + 234.5 =
// 1234.5, which rounds to 1235; -1.5 ms gives -2.
std::int64_t roundedMilliseconds(OmbryAsync::Duration span) {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
    auto rest = span - seconds;
    double milliseconds =
        static_cast<double>(seconds.count()) * 1000.0 + static_cast<double>(rest.count()) / 1e6;
    return static_cast<std::int64_t>(std::round(milliseconds));
}

namespace {

UUID readUUID(const nlohmann::json& value) {
    auto parsed = UUID::parse(JSONRead::string(value));
    if (!parsed)
        throw AIDecodingError(AIDecodingError::Kind::dataCorrupted,
                              "Attempted to decode UUID from invalid UUID string.");
    return *parsed;
}

}  // namespace

// An ordered_json object keeps insertion order, so moving one of these assignments also moves its
// key in the output.
void to_json(nlohmann::ordered_json& json, const AIExecutionReceipt& receipt) {
    json = nlohmann::ordered_json::object();
    json["id"] = receipt.id.text();
    json["feature"] = receipt.feature.rawValue;
    json["provider"] = receipt.provider.rawValue;
    json["tier"] = receipt.tier.rawValue;
    if (receipt.modelVersion) json["modelVersion"] = *receipt.modelVersion;
    json["startedAt"] = internetDateTime(receipt.startedAt);
    json["latencyMilliseconds"] = receipt.latencyMilliseconds;
    if (receipt.latencyIsMonotonic) json["latencyIsMonotonic"] = *receipt.latencyIsMonotonic;
    if (receipt.sessionWasReused) json["sessionWasReused"] = *receipt.sessionWasReused;
    if (receipt.firstDeltaMilliseconds)
        json["firstDeltaMilliseconds"] = *receipt.firstDeltaMilliseconds;
    if (receipt.usage) json["usage"] = nlohmann::ordered_json(*receipt.usage);
    json["outcome"] = receipt.outcome.code;
    json["streamed"] = receipt.streamed;
    if (receipt.modelRoundReceiptIDs) {
        // The array is created before the loop so that an empty list is written as [] and stays
        // distinct from an absent one, whose key is missing.
        json["modelRoundReceiptIDs"] = nlohmann::ordered_json::array();
        for (const auto& id : *receipt.modelRoundReceiptIDs)
            json["modelRoundReceiptIDs"].push_back(id.text());
    }
}

// Fields are assigned as they are read, so after an exception the receipt can hold a mix of new
// and earlier values; use it only when the call has returned.
void from_json(const nlohmann::json& json, AIExecutionReceipt& receipt) {
    JSONRead::object(json, "AIExecutionReceipt");
    receipt.id = readUUID(JSONRead::required(json, "id"));
    receipt.feature = JSONRead::required(json, "feature").get<AIFeatureID>();
    receipt.provider = JSONRead::required(json, "provider").get<AIProviderID>();
    receipt.tier = JSONRead::required(json, "tier").get<AITier>();
    auto started = parseInternetDateTime(JSONRead::string(JSONRead::required(json, "startedAt")));
    if (!started)
        throw AIDecodingError(AIDecodingError::Kind::dataCorrupted,
                              "Expected date string to be ISO8601-formatted.");
    receipt.startedAt = *started;
    receipt.latencyMilliseconds =
        JSONRead::integer(JSONRead::required(json, "latencyMilliseconds"));
    // Any string is accepted as an outcome code; succeeded() is true for "generated" alone.
    receipt.outcome = {JSONRead::string(JSONRead::required(json, "outcome"))};
    receipt.streamed = JSONRead::boolean(JSONRead::required(json, "streamed"));
    auto optionalString = [&](const char* key) -> std::optional<std::string> {
        if (auto value = JSONRead::optional(json, key)) return JSONRead::string(*value);
        return std::nullopt;
    };
    auto optionalBool = [&](const char* key) -> std::optional<bool> {
        if (auto value = JSONRead::optional(json, key)) return JSONRead::boolean(*value);
        return std::nullopt;
    };
    receipt.modelVersion = optionalString("modelVersion");
    receipt.latencyIsMonotonic = optionalBool("latencyIsMonotonic");
    receipt.sessionWasReused = optionalBool("sessionWasReused");
    receipt.firstDeltaMilliseconds.reset();
    if (auto value = JSONRead::optional(json, "firstDeltaMilliseconds"))
        receipt.firstDeltaMilliseconds = JSONRead::integer(*value);
    receipt.usage.reset();
    if (auto value = JSONRead::optional(json, "usage")) receipt.usage = value->get<AITokenUsage>();
    receipt.modelRoundReceiptIDs.reset();
    if (auto value = JSONRead::optional(json, "modelRoundReceiptIDs")) {
        // The list is built aside and moved in once every element has parsed, so a bad identifier
        // in the middle never leaves a shortened list in the receipt.
        std::vector<UUID> ids;
        for (const auto& element : JSONRead::array(*value)) ids.push_back(readUUID(element));
        receipt.modelRoundReceiptIDs = std::move(ids);
    }
}

}  // namespace VarekAICore
