// One action of actions.toml: text inserted at the shell prompt (never run) or a URL opened,
// with placeholders filled from where it is invoked, offered only where its contexts hold.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "OmbryLibrary/config/ActionEnvironment.h"

namespace OmbryLibrary {

struct UserAction {
    // Limits of an action; each filled-in placeholder value is bounded like the texts.
    static constexpr std::size_t maximumIdCharacters = 64;
    static constexpr std::size_t maximumTitleCharacters = 80;
    static constexpr std::size_t maximumTextBytes = 4096;
    // Schemes an action never opens.
    static const std::vector<std::string_view>& refusedSchemes();
    // "selection", "link", "path", "cwd".
    static const std::vector<std::string_view>& placeholders();

    enum class Kind { insert, open };

    std::string id;
    std::string title;
    Kind kind = Kind::insert;
    // The text to insert or the URL, placeholders included.
    std::string text;
    std::set<ActionContext> when;
    bool menu = true;
    bool palette = true;

    bool operator==(const UserAction&) const = default;

    // Every `when` context holds, an insertion also needs a ready prompt, and the text fills.
    bool isAvailable(const ActionEnvironment& environment) const;
    // The filled-in text: shell-quoted values for an insertion (refused when it holds a control
    // character other than tab), percent-encoded values for a URL (refused unless allowed).
    std::optional<std::string> resolvedText(const ActionEnvironment& environment) const;

    // A URL with a scheme of letters, digits, "+", "-" and "." that is none of the refused ones.
    static bool isAllowedURL(std::string_view url);
    // Replaces {selection}, {link}, {path} and {cwd} with the encoded values; none when a named
    // value is absent, empty or over maximumTextBytes. Other braces stay; values are not scanned
    // again.
    static std::optional<std::string> expandPlaceholders(
        std::string_view text, const ActionEnvironment& environment,
        const std::function<std::string(std::string_view)>& encode);
    // Every character outside the Unicode letters, marks and numbers and "-._~" as %XX per byte.
    static std::string percentEncoded(std::string_view value);
};

}  // namespace OmbryLibrary
