#include "OmbryLibrary/config/ActionEnvironment.h"

#include "common/RawValueLookup.h"

namespace OmbryLibrary {

const std::vector<ActionContext>& ActionContexts::allCases() {
    static const std::vector<ActionContext> all{ActionContext::selection, ActionContext::link,
                                                ActionContext::path,      ActionContext::error,
                                                ActionContext::block,     ActionContext::atPrompt,
                                                ActionContext::ssh,       ActionContext::local};
    return all;
}

std::string_view ActionContexts::rawValue(ActionContext context) {
    switch (context) {
        case ActionContext::selection:
            return "selection";
        case ActionContext::link:
            return "link";
        case ActionContext::path:
            return "path";
        case ActionContext::error:
            return "error";
        case ActionContext::block:
            return "block";
        case ActionContext::atPrompt:
            return "at_prompt";
        case ActionContext::ssh:
            return "ssh";
        case ActionContext::local:
            return "local";
    }
    return {};
}

std::optional<ActionContext> ActionContexts::fromRawValue(std::string_view raw) {
    return OmbryCommon::caseWithRawValue(allCases(), raw, &ActionContexts::rawValue);
}

}  // namespace OmbryLibrary
