// The parse that stops building at the nesting bound.
#include "OmbryLibrary/json/DepthLimitedJSON.h"

namespace OmbryLibrary::DepthLimitedJSON {

using Event = nlohmann::json::parse_event_t;

nlohmann::json parse(std::string_view text, int maximumDepth) {
    Trimmed document = parseTrimmed(text, maximumDepth);
    if (document.trimmed) return nlohmann::json(nlohmann::json::value_t::discarded);
    return std::move(document.value);
}

Trimmed parseTrimmed(std::string_view text, int maximumDepth) {
    Trimmed document;
    std::string topLevelKey;
    // A value past the bound is refused at its start, so the parser keeps none of its content.
    const nlohmann::json::parser_callback_t limitDepth = [&](int depth, Event event,
                                                             nlohmann::json& parsed) {
        if (event == Event::key && depth == 1 && parsed.is_string())
            topLevelKey = parsed.get<std::string>();
        if (depth <= maximumDepth) return true;
        if (event == Event::object_start || event == Event::array_start || event == Event::value) {
            document.trimmed = true;
            if (!topLevelKey.empty()) document.trimmedMembers.insert(topLevelKey);
        }
        return false;
    };
    document.value = nlohmann::json::parse(text.begin(), text.end(), limitDepth, false);
    return document;
}

}  // namespace OmbryLibrary::DepthLimitedJSON
