// The depth-limited parse of the editor socket's records.
#include "OmbryLibrary/editor/EditJSON.h"

namespace OmbryLibrary::EditJSON {

std::optional<nlohmann::json> parseObject(std::string_view text) {
    bool tooDeep = false;
    auto limitDepth = [&tooDeep](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        if (depth > maximumDepth) tooDeep = true;
        return !tooDeep;
    };
    nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), limitDepth, false);
    if (tooDeep || value.is_discarded() || !value.is_object()) return std::nullopt;
    return value;
}

}  // namespace OmbryLibrary::EditJSON
