/*
 * Reads text one grapheme cluster at a time and keeps just enough state to tell whether the
 * current position could belong to a link. Each character passes through the markup state, then
 * the line-end test, then the open target, the token and the window of recent characters, where
 * openers such as "](" are recognised. State builds up across calls, so characters must arrive in
 * text order and separate texts need separate scanners. The scanner itself judges a token's shape
 * when the token ends; a caller asking mid-token has to test token() as well.
 */
#include "ai-core/redaction/AILinkScanner.h"

#include <unicode/uchar.h>

#include <vector>

#include "ai-core/base/UnicodeText.h"

namespace VarekAICore {

namespace {

std::string lowercasedCharacter(std::string_view character) {
    std::size_t index = 0;
    char32_t scalar = decodeScalar(character, index);
    // One scalar: its simple lower-case mapping is its full one, except for U+0130, whose full
    // mapping has two scalars.
    if (index == character.size() && scalar != 0x130 && scalar != 0xFFFD) {
        std::string out;
        appendScalar(out, static_cast<char32_t>(u_tolower(UChar32(scalar))));
        return out;
    }
    return lowercased(character);
}

bool isLowerASCIILetter(char c) {
    return c >= 'a' && c <= 'z';
}
bool isASCIILetter(char c) {
    return isLowerASCIILetter(c) || (c >= 'A' && c <= 'Z');
}
bool isASCIIDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

void AILinkScanner::consumeAll(std::string_view text) {
    std::vector<std::size_t> boundaries = graphemeBoundaries(text);
    for (std::size_t i = 0; i + 1 < boundaries.size(); ++i)
        consume(text.substr(boundaries[i], boundaries[i + 1] - boundaries[i]));
}

void AILinkScanner::consume(std::string_view c) {
    const bool single = c.size() == 1;
    // Markup.
    if (angleMarkup_) {
        // Inside a quoted attribute value a ">" does not end the markup: in <a title="x>y"> only
        // the last one does.
        if (markupQuote_) {
            if (single && c[0] == *markupQuote_) markupQuote_.reset();
        } else if (single && (c[0] == '"' || c[0] == '\'')) {
            markupQuote_ = c[0];
        } else if (single && c[0] == '>') {
            angleMarkup_ = false;
        }
    }
    if (!angleMarkup_ && single && c[0] == '<') angleMarkup_ = true;
    // A lone line feed or carriage return ends the line; the pair counts as white space.
    if (single && (c[0] == '\n' || c[0] == '\r')) {
        // Returns before the length and the window are touched, so the break counts towards
        // neither line; the markup state above has already seen it and survives the line end.
        endLine();
        return;
    }
    ++lineLength_;
    bool mayOpen = true;
    // While a target is open no opener is looked for, so one inside the target cannot replace the
    // expected closer. The closing character itself may open again, as a quote does that ends one
    // value and also completes src=".
    if (closer_) {
        if (single && c[0] == *closer_)
            closer_.reset();
        else
            mayOpen = false;
    }
    if (startsWithWhitespace(c)) {
        // White space may stand between "]:" and its target, so the wait ends only at white space
        // after the target has begun: in "[1]: x.org y" the first space keeps it pending and the
        // second ends it.
        if (referencePending_ && referenceTokenStarted_) referencePending_ = false;
        if (tokenLooksLikeLink(token_)) lineHasLink_ = true;
        endToken();
    } else {
        if (referencePending_) referenceTokenStarted_ = true;
        // Further characters are dropped, but the flag stays until the token ends, so isClear
        // refuses the position instead of relying on a truncated token.
        if (tokenCharacters_ >= maximumTokenCharacters) {
            tokenOverflow_ = true;
        } else {
            token_.append(c);
            ++tokenCharacters_;
        }
    }
    pushRecent(c);
    if (mayOpen) {
        std::optional<char> opened;
        if (recentEndsWith("](<"))
            opened = '>';
        else if (recentEndsWith("]("))
            opened = ')';
        else if (recentEndsWith("<http") || recentEndsWith("<www"))
            opened = '>';
        else if (recentEndsWith("url("))
            opened = ')';
        else if (recentEndsWith("src=\"") || recentEndsWith("href=\""))
            opened = '"';
        else if (recentEndsWith("src='") || recentEndsWith("href='"))
            opened = '\'';
        if (opened) {
            closer_ = opened;
            lineHasLink_ = true;
        }
    }
    // Tested after the token step above, so the colon itself does not count as the start of the
    // target.
    if (recentEndsWith("]:")) {
        referencePending_ = true;
        referenceTokenStarted_ = false;
        lineHasLink_ = true;
    }
    if (recentEndsWith("src=") || recentEndsWith("href=")) lineHasLink_ = true;
}

void AILinkScanner::endLine() {
    if (referencePending_ && referenceTokenStarted_) referencePending_ = false;
    // Must run before endToken clears the token and before lineHasLink_ is overwritten, since a
    // line's last token has no white space after it to get it judged.
    previousLineHasLink_ = lineHasLink_ || tokenLooksLikeLink(token_);
    endToken();
    // An open link target or reference carries over to the new line.
    lineHasLink_ = referencePending_ || closer_.has_value();
    lineLength_ = 0;
    recentStart_ = 0;
    recentCount_ = 0;
}

void AILinkScanner::endToken() {
    token_.clear();
    tokenCharacters_ = 0;
    tokenOverflow_ = false;
}

void AILinkScanner::pushRecent(std::string_view character) {
    // With a full ring this slot is the oldest one: start 0 and count 8 give slot 0, which is
    // overwritten before the start moves to 1.
    recent_[(recentStart_ + recentCount_) % recentCharacters] = lowercasedCharacter(character);
    if (recentCount_ == recentCharacters)
        recentStart_ = (recentStart_ + 1) % recentCharacters;
    else
        ++recentCount_;
}

bool AILinkScanner::recentEndsWith(std::string_view suffix) const {
    // Compares from the end, character piece by piece, without joining the window.
    std::size_t remaining = suffix.size();
    for (std::size_t i = recentCount_; i > 0 && remaining > 0; --i) {
        const std::string& piece = recent_[(recentStart_ + i - 1) % recentCharacters];
        // Pieces are whole characters of one or more bytes, so the last one compared may reach
        // back past the suffix's start; only its tail has to agree.
        if (piece.size() > remaining) {
            return std::string_view(piece).substr(piece.size() - remaining) ==
                   suffix.substr(0, remaining);
        }
        if (suffix.substr(remaining - piece.size(), piece.size()) != piece) return false;
        remaining -= piece.size();
    }
    // Non-zero when the line is shorter than the suffix. The window is lower-cased, so suffixes
    // must be too, and an ASCII suffix longer than recentCharacters could not match.
    return remaining == 0;
}

bool AILinkScanner::isClear() const {
    return !angleMarkup_ && !closer_ && !referencePending_ && !tokenOverflow_ && !lineHasLink_ &&
           !previousLineHasLink_ && lineLength_ <= maximumClearLineLength;
}

bool AILinkScanner::tokenLooksLikeLink(std::string_view token) {
    if (token.empty()) return false;
    std::string lower = lowercased(token);
    for (std::string_view marker : {"://", "www.", "mailto:", "data:"})
        if (lower.find(marker) != std::string::npos) return true;
    // "[a-z0-9\-]+\.[a-z]{2,}(/|\?|:[0-9]|#)" searched anywhere, as one linear scan: after a dot
    // preceded by a name character, the whole run of letters must be followed by the ending (a
    // shorter run of letters is followed by a letter, which no ending is).
    for (std::size_t dot = lower.find('.'); dot != std::string::npos;
         dot = lower.find('.', dot + 1)) {
        // A leading dot has no character before it to look at.
        if (dot == 0) continue;
        char before = lower[dot - 1];
        if (!(isLowerASCIILetter(before) || isASCIIDigit(before) || before == '-')) continue;
        std::size_t end = dot + 1;
        while (end < lower.size() && isLowerASCIILetter(lower[end])) ++end;
        // "x.io/a" passes with the two letters "io" and then "/". A name at the very end, such as
        // "file.txt", fails because no ending follows it.
        if (end - dot - 1 < 2 || end >= lower.size()) continue;
        char next = lower[end];
        if (next == '/' || next == '?' || next == '#') return true;
        if (next == ':' && end + 1 < lower.size() && isASCIIDigit(lower[end + 1])) return true;
    }
    return false;
}

bool AILinkScanner::suffixLooksLikeLinkTarget(std::string_view text) {
    return text.find_first_of(linkTargetMarks) != std::string_view::npos ||
           beginsLikeHostName(text);
}

bool AILinkScanner::beginsLikeHostName(std::string_view text) {
    std::size_t at = 0;
    // The name may be empty, so ".com" matches at position 0. The size test below covers the dot
    // and both letters before they are read.
    while (at < text.size() &&
           (isASCIILetter(text[at]) || isASCIIDigit(text[at]) || text[at] == '-'))
        ++at;
    return at + 2 < text.size() && text[at] == '.' && isASCIILetter(text[at + 1]) &&
           isASCIILetter(text[at + 2]);
}

}  // namespace VarekAICore
