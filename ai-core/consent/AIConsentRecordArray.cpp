/*
 * Turns a list of consent records into one JSON array and back, in the same order. Decoding checks
 * size and UTF-8 before parsing, then converts each entry, and gives the whole list or nothing, so
 * a caller never sees part of a damaged value.
 */
#include "ai-core/consent/AIConsentRecordArray.h"

#include <set>

#include "ai-core/base/UnicodeText.h"

namespace VarekAICore::AIConsentRecordArray {

namespace {

using Json = nlohmann::json;

// Parses the text, refusing repeated keys and deep nesting, which the plain parser would accept.
std::optional<Json> parseStrictly(std::string_view text) {
    // One key set for each open object, innermost last, so a key may recur in sibling objects but
    // not within one.
    std::vector<std::set<std::string>> keysByObject;
    bool refused = false;
    Json::parser_callback_t check = [&](int depth, Json::parse_event_t event, Json& parsed) {
        if (static_cast<std::size_t>(depth) > maximumNestingDepth) refused = true;
        switch (event) {
            case Json::parse_event_t::object_start:
                keysByObject.emplace_back();
                break;
            case Json::parse_event_t::object_end:
                if (!keysByObject.empty()) keysByObject.pop_back();
                break;
            case Json::parse_event_t::key:
                if (keysByObject.empty() ||
                    !keysByObject.back().insert(parsed.get<std::string>()).second)
                    refused = true;
                break;
            default:
                break;
        }
        // Returning false only drops a value while parsing goes on, so the flag stays set and is
        // tested after the parse; otherwise a document with pieces missing could pass.
        return !refused;
    };
    Json json = Json::parse(text, check, false);
    if (refused || json.is_discarded()) return std::nullopt;
    return json;
}

}  // namespace

std::string encode(const std::vector<AIConsentRecord>& records) {
    std::string out = "[";
    for (const AIConsentRecord& record : records) {
        if (out.size() > 1) out += ',';
        record.appendJSON(out);
    }
    out += ']';
    return out;
}

std::optional<std::vector<AIConsentRecord>> decode(std::string_view bytes) {
    if (bytes.size() > maximumBytes || !isValidUTF8(bytes)) return std::nullopt;
    std::optional<Json> json = parseStrictly(bytes);
    if (!json || !json->is_array()) return std::nullopt;
    // An empty array gives an empty list, not nothing.
    std::vector<AIConsentRecord> records;
    try {
        for (const Json& entry : *json) records.push_back(AIConsentRecord::fromJSON(entry));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return records;
}

}  // namespace VarekAICore::AIConsentRecordArray
