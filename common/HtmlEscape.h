// The one HTML escaper: the characters of HTML's own syntax as entities, so a text reads as
// written. Header only and allocation-free for a single character, so the terminal core, which
// sees no other part of the tree, shares it.
#pragma once

#include <string>
#include <string_view>

namespace OmbryCommon {

// Whether the quotes become entities too: they must inside a quoted attribute value, and need
// not between tags, where '&', '<' and '>' are the only syntax.
enum class HtmlQuotes { escaped, kept };

// The entity of '&', '<', '>' and (unless kept) '"' and '\''; empty for every other character.
constexpr std::string_view htmlEntity(char32_t character,
                                      HtmlQuotes quotes = HtmlQuotes::escaped) noexcept {
    switch (character) {
        case U'&':
            return "&amp;";
        case U'<':
            return "&lt;";
        case U'>':
            return "&gt;";
        case U'"':
            return quotes == HtmlQuotes::escaped ? "&quot;" : "";
        case U'\'':
            return quotes == HtmlQuotes::escaped ? "&#39;" : "";
        default:
            return {};
    }
}

// The text with each of those characters replaced by its entity; other bytes are kept.
inline void appendHtmlEscaped(std::string& out, std::string_view text,
                              HtmlQuotes quotes = HtmlQuotes::escaped) {
    for (const char character : text) {
        const std::string_view entity = htmlEntity(static_cast<unsigned char>(character), quotes);
        if (entity.empty()) {
            out.push_back(character);
        } else {
            out += entity;
        }
    }
}

inline std::string htmlEscaped(std::string_view text, HtmlQuotes quotes = HtmlQuotes::escaped) {
    std::string out;
    out.reserve(text.size());
    appendHtmlEscaped(out, text, quotes);
    return out;
}

}  // namespace OmbryCommon
