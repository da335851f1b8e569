// The agent bridge's one JSON shape on the wire: a top-level object whose members are all
// strings. Reading refuses everything else (arrays, numbers, Booleans, null, nested objects, a
// member named twice, text after the object), so a request line has exactly one meaning.
#pragma once

#include <map>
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
};

}  // namespace OmbryLibrary
