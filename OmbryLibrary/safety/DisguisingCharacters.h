// The characters that do not show as themselves where they stand, so that a name holding one
// can look like another name, or like nothing: controls (C0, DEL, C1); format characters, the
// invisible and the direction-changing ones (U+200B, U+200E, U+202E, U+2066 to U+2069, U+FEFF);
// a joiner (U+200C, U+200D) unless it stands between two non-ASCII scalars, as in emoji and the
// scripts that need it; every other default-ignorable code point (U+034F, the Hangul fillers,
// tags; a variation selector unless it follows an emoji or an ideograph); the blank Braille
// pattern U+2800; line and paragraph separators; spaces other than U+0020; and code points that
// draw as whatever a font makes of them or as nothing: private use and unassigned ones.
// Combining marks draw on what they follow and are kept. The one rule for names from hosts and
// for the names a person gives (panes, saved layouts, hosts, saved commands).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace OmbryLibrary {

// Calls visit(scalar, disguising) for each scalar of the text in order; bytes that are not
// UTF-8 arrive as U+FFFD, which shows as itself.
void forEachShownScalar(std::string_view text,
                        const std::function<void(char32_t scalar, bool disguising)>& visit);

// Whether the text holds no disguising character.
bool showsAsItself(std::string_view text);

// How a disguising scalar is written where it stands: "⟦U+202E⟧".
std::string escapedScalar(char32_t scalar);

// The text with each disguising character written as escapedScalar, the rest as it is.
std::string escapedDisguises(std::string_view text);

// The sentence that refuses a name a person typed, with the name written escaped and the
// field's title first when there is one ("Label “prod⟦U+202E⟧” holds …"); none when the name
// shows as itself.
std::optional<std::string> disguisedNameProblem(std::string_view name,
                                                std::string_view field = {});

}  // namespace OmbryLibrary
