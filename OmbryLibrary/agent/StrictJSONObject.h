// The agent bridge's one JSON shape on the wire: a top-level object whose members are all
// strings. Reading refuses everything else (arrays, numbers, Booleans, null, nested objects, a
// member named twice, text after the object), so a request line has exactly one meaning.
// The agent records read whole documents through the same strictness: any JSON value, but no
// member named twice and no nesting deeper than maximumDepth.
#pragma once

#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace OmbryLibrary {

struct StrictJSONObject {
    using Members = std::map<std::string, std::string>;

    // The members of the object the text holds; none when the text is anything else.
    static std::optional<Members> read(std::string_view text);
    // The compact JSON text of the members; none when a name or value is not valid UTF-8.
    static std::optional<std::string> write(const Members& members);

    // Arrays and objects nested deeper than this are refused, so no later walk of a document
    // recurses without bound.
    static constexpr std::size_t maximumDepth = 128;

    // The one JSON value the text holds (white space around it allowed); none when the text is
    // not JSON, holds invalid UTF-8, names a member twice in one object or nests too deep.
    static std::optional<nlohmann::json> readDocument(std::string_view text);

    enum class SlashEscape { keep, escape };
    // The compact text of a value, object members in sorted key order; "/" written as "\/"
    // only when asked. None when a string is not valid UTF-8 or a number is not finite.
    static std::optional<std::string> writeCompact(const nlohmann::json& value,
                                                   SlashEscape slash = SlashEscape::keep);
};

}  // namespace OmbryLibrary
