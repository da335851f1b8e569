// The depth-limited parse of the editor socket's records.
#include "OmbryLibrary/editor/EditJSON.h"

#include "OmbryLibrary/json/DepthLimitedJSON.h"

namespace OmbryLibrary::EditJSON {

std::optional<nlohmann::json> parseObject(std::string_view text) {
    nlohmann::json value = DepthLimitedJSON::parse(text, maximumDepth);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    return value;
}

}  // namespace OmbryLibrary::EditJSON
