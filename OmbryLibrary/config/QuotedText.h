// A user's value named in an error sentence, between typographic quotes: “name”.
#pragma once

#include <string>
#include <string_view>

namespace OmbryLibrary {

inline std::string curlyQuoted(std::string_view text) {
    return "“" + std::string(text) + "”";
}

}  // namespace OmbryLibrary
