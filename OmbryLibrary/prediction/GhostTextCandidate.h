// The gate between a predicted command line and the ghost text drawn after the cursor: the rest
// of the command that may be shown and inserted, or nothing when showing it could mislead or
// leak (cursor not at the end, typed text not leading into the command, a long command, a
// secret, a cut inside a character, control or bidirectional-formatting characters in the rest
// or in the typed text, typed text that is not valid UTF-8, only blanks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace OmbryLibrary {

struct GhostTextCandidate {
    // The longest command that can be proposed, in UTF-8 bytes.
    static constexpr std::size_t maximumCommandBytes = 4096;

    std::string suffix;  // never empty, never only blanks

    static std::optional<GhostTextCandidate> make(std::string_view input,
                                                  std::int64_t cursorUTF8Offset,
                                                  std::string_view command);
    // The leading blanks of the text and the run of non-blank characters after them.
    static std::string nextWord(std::string_view text);

    friend bool operator==(const GhostTextCandidate&, const GhostTextCandidate&) = default;
};

}  // namespace OmbryLibrary
