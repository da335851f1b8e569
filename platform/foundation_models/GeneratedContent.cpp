/*
 * Parses JSON text into the held value, refusing oversized text before the parse and deep nesting
 * during it.
 */
#include "platform/foundation_models/GeneratedContent.h"

#include "platform/foundation_models/LanguageModelErrors.h"

namespace OmbryFoundationModels {

GeneratedContent::GeneratedContent(std::string_view json) {
    using Case = GeneratedContentParsingErrorCase;
    if (json.size() > maximumJSONBytes) throw GeneratedContentParsingError(Case::tooLarge);
    // The parser keeps its own stack; the callback refuses nesting beyond the limit.
    const nlohmann::json::parser_callback_t depthCheck =
        [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
            // Depth is 0 at the top level, so a 513th nested array starts at 512 and is refused.
            if (static_cast<std::size_t>(depth) >= maximumDepth)
                throw GeneratedContentParsingError(Case::notJSON);
            return true;
        };
    // With false as the last argument, bad text gives a discarded value instead of the parser's
    // own exception.
    value_ = nlohmann::json::parse(json.begin(), json.end(), depthCheck, false);
    if (value_.is_discarded()) throw GeneratedContentParsingError(Case::notJSON);
}

}  // namespace OmbryFoundationModels
