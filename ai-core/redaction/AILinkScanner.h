#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace VarekAICore {

// Follows an answer character by character (extended grapheme clusters) and tells whether the
// current position may stand in a link: an open link target, markup, a reference definition, a
// link-like token, or a line that carries (or follows a line that carried) a link.
// Invariant: the token keeps at most maximumTokenCharacters characters, the window of recent
// characters at most recentCharacters; a new scanner is clear.
class AILinkScanner final {
  public:
    static constexpr std::size_t maximumTokenCharacters = 2048;
    static constexpr std::size_t recentCharacters = 8;
    static constexpr std::size_t maximumClearLineLength = 4096;

    // Advances by one character.
    void consume(std::string_view character);
    // Advances by every character of the text.
    void consumeAll(std::string_view text);

    // Nothing around the position suggests a link.
    bool isClear() const;

    // A token with "://", "www.", "mailto:" or "data:", or a host-like name followed by "/", "?",
    // ":" and a digit, or "#" (compared lower-cased).
    static bool tokenLooksLikeLink(std::string_view token);
    // A text with any of "/", "?", "=", "&", "#", "@", ":", or one that begins like ".com" or
    // "name.org".
    static bool suffixLooksLikeLinkTarget(std::string_view text);
    // The characters that mark a text as a link target.
    static constexpr std::string_view linkTargetMarks = "/?=&#@:";
    // "^[A-Za-z0-9\-]*\.[A-Za-z]{2,}": a name, a dot and two letters at the start; this stops at
    // the first character outside the name, so it costs little on any text.
    static bool beginsLikeHostName(std::string_view text);

    const std::optional<char>& closer() const { return closer_; }
    bool angleMarkup() const { return angleMarkup_; }
    const std::optional<char>& markupQuote() const { return markupQuote_; }
    bool referencePending() const { return referencePending_; }
    bool referenceTokenStarted() const { return referenceTokenStarted_; }
    const std::string& token() const { return token_; }
    bool tokenOverflow() const { return tokenOverflow_; }
    bool lineHasLink() const { return lineHasLink_; }
    bool previousLineHasLink() const { return previousLineHasLink_; }
    std::size_t lineLength() const { return lineLength_; }

  private:
    void endLine();
    void endToken();
    void pushRecent(std::string_view character);
    bool recentEndsWith(std::string_view suffix) const;

    std::optional<char> closer_;
    bool angleMarkup_ = false;
    std::optional<char> markupQuote_;
    bool referencePending_ = false;
    bool referenceTokenStarted_ = false;
    std::string token_;
    std::size_t tokenCharacters_ = 0;
    bool tokenOverflow_ = false;
    // The last characters of the line, lower-cased: a ring of recentCount_ from recentStart_.
    std::array<std::string, recentCharacters> recent_;
    std::size_t recentStart_ = 0;
    std::size_t recentCount_ = 0;
    bool lineHasLink_ = false;
    bool previousLineHasLink_ = false;
    std::size_t lineLength_ = 0;
};

}  // namespace VarekAICore
