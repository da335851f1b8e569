// JSON parsed with a nesting bound: a document nested deeper is refused while it is parsed, so
// nothing deep is ever built or walked.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace OmbryLibrary {

// The value, or a discarded value when the text is not JSON or nests deeper than maximumDepth.
inline nlohmann::json parseBoundedJSON(std::string_view text, int maximumDepth) {
    bool tooDeep = false;
    const nlohmann::json::parser_callback_t depthLimit =
        [&](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
            if (depth > maximumDepth) tooDeep = true;
            return !tooDeep;
        };
    nlohmann::json value = nlohmann::json::parse(text, depthLimit, false);
    if (tooDeep) return nlohmann::json(nlohmann::json::value_t::discarded);
    return value;
}

}  // namespace OmbryLibrary
