#include "OmbryLibrary/config/ActionCatalog.h"

#include <algorithm>
#include <set>

#include "OmbryLibrary/library/FuzzyMatcher.h"
#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {

nlohmann::ordered_json ActionDescriptor::toJSON() const {
    nlohmann::ordered_json json;
    json["id"] = id;
    json["title"] = title;
    json["category"] = category;
    json["shortcut"] = shortcut;
    return json;
}

ActionDescriptor ActionDescriptor::fromJSON(const nlohmann::json& json) {
    return {json.at("id").get<std::string>(), json.at("title").get<std::string>(),
            json.at("category").get<std::string>(), json.at("shortcut").get<std::string>()};
}

ActionCatalog::ActionCatalog(const std::vector<ActionDescriptor>& given) {
    std::set<std::string, std::less<>> seen;
    for (const ActionDescriptor& descriptor : given)
        if (!descriptor.id.empty() && seen.insert(descriptor.id).second)
            actions.push_back(descriptor);
}

std::vector<ActionDescriptor> ActionCatalog::matching(std::string_view query) const {
    if (VarekAICore::trimWhitespaceAndNewlines(query).empty()) return actions;
    const FuzzyMatcher::Query prepared(query);
    struct Scored {
        FuzzyMatcher::Score score;
        const ActionDescriptor* descriptor;
    };
    std::vector<Scored> scored;
    for (const ActionDescriptor& descriptor : actions)
        if (const auto score = prepared.score({descriptor.title, descriptor.category}))
            scored.push_back({*score, &descriptor});
    std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.descriptor->title < b.descriptor->title;
    });
    std::vector<ActionDescriptor> result;
    result.reserve(scored.size());
    for (const Scored& each : scored) result.push_back(*each.descriptor);
    return result;
}

}  // namespace OmbryLibrary
