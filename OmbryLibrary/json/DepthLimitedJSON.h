// JSON parsed with a nesting bound: what nests deeper is dropped while it is parsed, so nothing
// deep is ever built, copied or walked (the library's copy and destruction recurse once a level).
#pragma once

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>

namespace OmbryLibrary::DepthLimitedJSON {

// The value, or a discarded value when the text is not JSON or nests deeper than maximumDepth.
nlohmann::json parse(std::string_view text, int maximumDepth);

// A document with every value deeper than the bound left out: a reader can still answer a
// message whose top level is sound.
struct Trimmed {
    // Discarded when the text is not JSON.
    nlohmann::json value;
    // The members of a top-level object that held a value too deep and are left out.
    std::set<std::string> trimmedMembers;
    // Whether anything was left out (also a top-level array's too deep element, or the whole).
    bool trimmed = false;
};
Trimmed parseTrimmed(std::string_view text, int maximumDepth);

}  // namespace OmbryLibrary::DepthLimitedJSON
