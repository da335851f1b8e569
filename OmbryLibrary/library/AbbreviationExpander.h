// Watches what is typed on one pane's command line and says when a typed abbreviation is to be
// replaced by its saved command: the first word of a line at a prompt, at the moment the space
// after it is typed. It never writes anything itself; the pane view acts on the Expansion.
//
// The pane view feeds it (on the main thread, one expander per pane):
// - promptReady when the shell reports a new prompt;
// - text with the characters of a key that produces text without Control (or Super);
// - backspace for the Delete (Backspace) key, other for any other key without text;
// - other when the view's input is reset or the application itself puts text on the line
//   (paste, an inserted saved command, a directory change, an editor's text, a hand-off).
// When an Expansion comes back the pane swallows the typed space, sends `erase` DEL bytes (0x7F)
// and then `insert` through the session's paste path, both through the same session transport.
//
// An insert text is only offered when it can go as one paste that the shell takes literally: no
// line break and no control character other than TAB, and the pane's paste path accepts it (TAB
// only under bracketed paste, since a typed TAB starts completion). Otherwise the word is a miss:
// nothing is erased and the space is typed as usual.
//
// Invariants: the lookup runs at most once per command line; once the buffer holds a space, or
// after an expansion, nothing more expands until the next promptReady.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace OmbryLibrary {

class CommandStore;

class AbbreviationExpander final {
  public:
    struct Input {
        enum class Kind { text, promptReady, backspace, other };
        Kind kind = Kind::other;
        std::string characters;  // for text

        static Input text(std::string characters) { return {Kind::text, std::move(characters)}; }
        static Input promptReady() { return {Kind::promptReady, {}}; }
        static Input backspace() { return {Kind::backspace, {}}; }
        static Input other() { return {Kind::other, {}}; }
    };

    struct Expansion {
        std::int64_t erase = 0;  // user-perceived characters before the cursor to remove
        std::string insert;      // the text sent in their place, ending in one space
        friend bool operator==(const Expansion&, const Expansion&) = default;
    };

    // The expansion of a word: a saved command's text, or nothing.
    using Lookup = std::function<std::optional<std::string>(std::string_view word)>;
    // Whether the pane's paste path takes the text now as one literal insertion (the engine's
    // canInsertCommand: length, control characters, TAB only under bracketed paste).
    using PastePath = std::function<bool(std::string_view text)>;

    // Applies one input; an Expansion only when the word is to be replaced.
    std::optional<Expansion> handle(const Input& input, const Lookup& lookup,
                                    const PastePath& pastePath);

    // The lookup of the pane views: the first saved command with the word as its abbreviation,
    // its template filled with no values and without redaction, so every placeholder takes its
    // default.
    static Lookup storeLookup(const CommandStore& store);
    // No line break and no control character other than TAB: the text stays one line in the shell.
    static bool isSingleLine(std::string_view text);

    const std::string& buffer() const { return buffer_; }
    bool isTracking() const { return tracking_; }

  private:
    std::string buffer_;
    bool tracking_ = false;
};

}  // namespace OmbryLibrary
