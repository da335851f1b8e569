// A cleaned copy of pasted text: the characters copied from web pages, chat programs, documents
// and other terminals that look right but break a shell command (typographic quotes, long dashes
// before options, invisible or non-breaking spaces, a copied prompt, Windows line endings, a
// final line break) are replaced or removed, and each kind of fix applied is named once.
// Stateless; never fails; each step is one pass over the text. Invalid UTF-8 in the input
// becomes U+FFFD. A text longer than maximumBytes is left as it is, without fixes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace OmbryLibrary::PasteCleaner {

// In the order the cleaning steps run.
enum class Fix {
    smartQuotes,
    dashes,
    invisibleSpaces,
    promptMarkers,
    lineEndings,
    trailingNewline
};

// The phrase shown to the user ("typographic quotes").
std::string_view fixName(Fix fix);

struct Result {
    std::string text;
    // Each fix applied at most once, in the order the steps ran.
    std::vector<Fix> fixes;

    bool changed() const { return !fixes.empty(); }
    // "" without fixes, "Fixed A", "Fixed A and B", "Fixed A, B and C".
    std::string summary() const;
    bool operator==(const Result&) const = default;
};

// Far beyond any paste a person reviews, and well inside the offsets of ICU's strings.
inline constexpr std::size_t maximumBytes = 64 * 1024 * 1024;

Result clean(std::string_view text);

}  // namespace OmbryLibrary::PasteCleaner
