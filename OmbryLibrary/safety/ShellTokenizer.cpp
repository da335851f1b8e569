/*
 * Turns a command line into words and operators in one pass, then groups these into simple
 * commands. Both tokenize functions go through scan, which decodes the line, looks for forbidden
 * characters and runs a Scanner once. The Scanner reads at i_ and gathers the current word in
 * word_, pending_ and expands_; an operator flushes that word before it is emitted, so tokens keep
 * the order of the line. Constructs that cannot be judged from the text add an opaque reason, and
 * reading goes on. groupCommands then needs just the tokens.
 */
#include "OmbryLibrary/safety/ShellTokenizer.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <type_traits>

#include "OmbryLibrary/safety/LineCharacters.h"

namespace OmbryLibrary {

namespace {

using Token = ShellTokenizer::Token;

// C0 controls but TAB and LF, DEL, zero-width characters and direction marks, bidirectional
// embeddings, overrides and isolates.
bool isForbidden(char32_t scalar) {
    // TAB (0x09) and LF (0x0A) lie between the first two tests; CR (0x0D) falls in the second and
    // is forbidden.
    return (scalar <= 0x08) || (scalar >= 0x0B && scalar <= 0x1F) || scalar == 0x7F ||
           (scalar >= 0x200B && scalar <= 0x200F) || (scalar >= 0x202A && scalar <= 0x202E) ||
           (scalar >= 0x2066 && scalar <= 0x2069);
}

bool holdsForbiddenScalar(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t at = 0; at < length;) {
        UChar32 scalar = 0;
        // U8_NEXT moves the index itself, which is why the loop has no increment. It gives a
        // negative scalar for an ill-formed sequence, and that is passed over here.
        U8_NEXT(bytes, at, length, scalar);
        if (scalar >= 0 && isForbidden(static_cast<char32_t>(scalar))) return true;
    }
    return false;
}

// Decides whether the word before a redirection is a descriptor: "2" is, "a2" and the empty text
// are not.
bool isNumericText(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t at = 0; at < length;) {
        UChar32 scalar = 0;
        U8_NEXT(bytes, at, length, scalar);
        if (scalar < 0 || !isNumericScalar(static_cast<char32_t>(scalar))) return false;
    }
    return !text.empty();
}

// One left-to-right pass over the characters of a line.
class Scanner {
  public:
    // Keeps a reference to the line and a plain pointer to the spans, so both must outlive the
    // scanner. A null pointer means that no spans are recorded.
    Scanner(const LineCharacters& line, std::vector<ShellTokenizer::Span>* spans)
        : line_(line), count_(line.size()), spans_(spans) {}

    // Good for one call, since the result is moved out. Each handler called by step must move i_
    // forward, or this loop would not end.
    ShellTokenizer::Result run() {
        while (i_ < count_) step();
        if (endedInside_) {
            emitWord();
        } else {
            flush();
        }
        return std::move(result_);
    }

    // Public so that scan can add a reason before run starts; that reason then comes first in the
    // list.
    void addReason(std::string_view reason) {
        auto& reasons = result_.opaqueReasons;
        if (std::find(reasons.begin(), reasons.end(), reason) == reasons.end()) {
            reasons.emplace_back(reason);
        }
    }

  private:
    bool is(std::size_t at, char32_t c) const { return line_.is(at, c); }

    // Sets pending_ even for an empty range, which is how '' becomes an empty word instead of
    // vanishing.
    void append(std::size_t from, std::size_t to) {
        word_ += line_.slice(from, to);
        pending_ = true;
    }
    void appendText(std::string_view text) {
        word_ += text;
        pending_ = true;
    }
    // The span ends at i_, so i_ must stand just past the word when this is called; handlers
    // therefore flush before they advance.
    void emitWord() {
        if (spans_) spans_->push_back({line_.byteOffset(wordStart_), line_.byteOffset(i_)});
        result_.tokens.push_back(Token::word(std::move(word_), expands_));
        word_.clear();
        pending_ = false;
        expands_ = false;
    }
    void flush() {
        if (pending_) emitWord();
    }
    // Must be called while i_ is still on the operator's first character, because both ends of the
    // span are taken from it.
    void emit(Token token) {
        if (spans_) spans_->push_back({line_.byteOffset(i_), line_.byteOffset(i_)});
        result_.tokens.push_back(std::move(token));
    }
    // The line ends inside a word or quoted section: the word is emitted even when empty.
    void endInside() {
        endedInside_ = true;
        pending_ = true;
        i_ = count_;
    }

    // The index just after the ")" that matches the "(" at open, quotes ignored; the end of
    // the line when there is none.
    std::size_t afterMatchingParenthesis(std::size_t open) const {
        // The character at open is itself "(", so depth is at least 1 before a ")" can lower it.
        // For "((a)b)" it goes 1, 2, 1, 0 and the result is 6.
        std::size_t depth = 0;
        for (std::size_t at = open; at < count_; ++at) {
            if (is(at, '(')) {
                ++depth;
            } else if (is(at, ')') && --depth == 0) {
                return at + 1;
            }
        }
        return count_;
    }

    std::size_t next(char32_t c, std::size_t from) const {
        for (std::size_t at = from; at < count_; ++at) {
            if (is(at, c)) return at;
        }
        return count_;
    }

    bool atCommandPosition() const {
        if (pending_) return false;
        if (i_ == 0) return true;
        const auto before = line_.scalar(i_ - 1);
        return before == ' ' || before == '\t' || before == ';' || before == '\n' ||
               before == '&' || before == '|';
    }

    void step() {
        // A word begins with the first character read while none is pending.
        if (!pending_) wordStart_ = i_;
        const auto c = line_.scalar(i_);
        switch (c) {
            case ' ':
            case '\t':
                flush();
                ++i_;
                return;
            case '\n':
            case ';':
                flush();
                emit(Token::control(c == '\n' ? "\n" : ";"));
                ++i_;
                return;
            case '&': return ampersand();
            case '|': return bar();
            case '(': return openParenthesis();
            case ')':
                flush();
                emit(Token::control(")"));
                ++i_;
                return;
            case '{':
            case '}': return brace(c);
            case '>':
            case '<': return redirection(c);
            case '\\': return backslash();
            case '\'': return singleQuote();
            case '"': return doubleQuote();
            case '$': return dollar();
            case '`': return backquote();
            case '#':
                // Inside a word the character is literal, as in "a#b"; it opens a comment when no
                // word is pending.
                if (!pending_) return comment();
                break;
            case '*':
            case '?':
            case '[':
                // Reached for unquoted characters; quoted and escaped ones are consumed by their
                // own handlers, so "*" in quotes does not mark the word.
                expands_ = true;
                break;
            case '~':
                if (word_.empty()) expands_ = true;
                break;
            default: break;
        }
        append(i_, i_ + 1);
        ++i_;
    }

    void ampersand() {
        flush();
        // Longer operators are tried first, otherwise "&&" would be read as two "&". The "&" of
        // "2>&1" does not come here, since redirection consumes it.
        if (is(i_ + 1, '&')) {
            emit(Token::control("&&"));
            i_ += 2;
        } else if (is(i_ + 1, '>')) {
            if (is(i_ + 2, '>')) {
                emit(Token::redirect("&>>"));
                i_ += 3;
            } else {
                emit(Token::redirect("&>"));
                i_ += 2;
            }
        } else {
            emit(Token::control("&"));
            ++i_;
        }
    }

    void bar() {
        flush();
        if (is(i_ + 1, '|')) {
            emit(Token::control("||"));
            i_ += 2;
        } else if (is(i_ + 1, '&')) {
            emit(Token::control("|&"));
            i_ += 2;
        } else {
            emit(Token::control("|"));
            ++i_;
        }
    }

    void openParenthesis() {
        // In "a=(1 2)" the parenthesis joins the word "a=". The blank still splits, giving the
        // words "a=(1" and "2" and then a ")" operator; the reason records that this is not a
        // plain command.
        if (pending_ && !word_.empty() && word_.back() == '=') {
            addReason(OpaqueReason::arrayOrSubstitution);
            append(i_, i_ + 1);
        } else {
            flush();
            emit(Token::control("("));
        }
        ++i_;
    }

    void brace(char32_t c) {
        if (atCommandPosition()) {
            if (c == '}') {
                emit(Token::control("}"));
                ++i_;
                return;
            }
            // "{ ls" opens a group, while "{a,b}" goes on below as one word marked as expanding.
            if (i_ + 1 >= count_ || is(i_ + 1, ' ') || is(i_ + 1, '\n')) {
                emit(Token::control("{"));
                ++i_;
                return;
            }
        }
        if (c == '{') expands_ = true;
        append(i_, i_ + 1);
        ++i_;
    }

    void redirection(char32_t c) {
        std::string op;
        // For "2>err" the pending "2" becomes the start of the operator and is not emitted as a
        // word. In "a2>err" the word "a2" is flushed and the operator is ">".
        if (pending_ && !expands_ && isNumericText(word_)) {
            op = std::move(word_);
            word_.clear();
            pending_ = false;
        } else {
            flush();
        }
        if (is(i_ + 1, '(')) {
            addReason(OpaqueReason::processSubstitution);
            // The inner command is skipped and produces no tokens; a fixed text stands for it in
            // the word list.
            i_ = afterMatchingParenthesis(i_ + 1);
            word_ = c == '<' ? "<()" : ">()";
            pending_ = true;
            expands_ = false;
            return;
        }
        op += static_cast<char>(c);
        std::size_t taken = 1;
        std::size_t at = i_ + 1;
        constexpr std::size_t longestOperator = 3;
        while (taken < longestOperator && at < count_) {
            const auto following = line_.scalar(at);
            if (following != '>' && following != '<' && following != '|' && following != '&') {
                break;
            }
            // For "2>&1" the "&" is taken because a digit follows, and the loop stops at "2>&".
            // The "1" is then read as an ordinary word, which groupCommands makes the target.
            if (following == '&' && !(line_.isNumeric(at + 1) || is(at + 1, '-'))) break;
            op += static_cast<char>(following);
            ++taken;
            ++at;
            if (op.ends_with(">&") || op.ends_with("<&")) break;
        }
        // "<<<" ends with "<<" too, so it gets the same reason. The lines after a "<<" are read as
        // ordinary tokens.
        if (op.ends_with("<<")) addReason(OpaqueReason::hereDocument);
        emit(Token::redirect(std::move(op)));
        // Moved after emit, which needs i_ at the start of the operator.
        i_ = at;
    }

    void backslash() {
        if (i_ + 1 >= count_) {
            endInside();
            return;
        }
        if (is(i_ + 1, '\n')) {
            pending_ = true;
        } else {
            // The escaped character goes straight into the word without passing through step, so
            // "\*" does not set expands_ and "\;" does not end a command.
            append(i_ + 1, i_ + 2);
        }
        i_ += 2;
    }

    void singleQuote() {
        const auto close = next('\'', i_ + 1);
        // With no closing quote the rest of the line becomes the word's text.
        if (close == count_) {
            addReason(OpaqueReason::unbalancedQuote);
            append(i_ + 1, count_);
            endInside();
            return;
        }
        append(i_ + 1, close);
        i_ = close + 1;
    }

    void doubleQuote() {
        // Set before anything is read so that "" yields an empty word. From here i_ stays on the
        // opening quote until the section closes or the line ends.
        pending_ = true;
        std::size_t at = i_ + 1;
        while (at < count_) {
            const auto c = line_.scalar(at);
            if (c == '"') {
                i_ = at + 1;
                return;
            }
            if (c == '\\') {
                const auto escaped = line_.scalar(at + 1);
                // Before one of these the backslash is dropped, and an escaped "$" leaves expands_
                // alone. Before another character, as in "\d", both are kept.
                if (escaped == '"' || escaped == '\\' || escaped == '$' || escaped == '`' ||
                    escaped == '\n') {
                    append(at + 1, at + 2);
                    at += 2;
                    continue;
                }
            } else if (c == '`') {
                addReason(OpaqueReason::commandSubstitution);
                expands_ = true;
            } else if (c == '$') {
                expands_ = true;
                if (is(at + 1, '(')) addReason(OpaqueReason::commandSubstitution);
            }
            append(at, at + 1);
            ++at;
        }
        addReason(OpaqueReason::unbalancedQuote);
        endInside();
    }

    void dollar() {
        expands_ = true;
        if (is(i_ + 1, '(')) {
            addReason(OpaqueReason::commandSubstitution);
            // The whole substitution joins the word, so blanks and operators inside it split
            // nothing: "$(date +%s)x" is one word.
            const auto end = afterMatchingParenthesis(i_ + 1);
            append(i_, end);
            i_ = end;
            return;
        }
        // Just "$" is appended here; the quote after it is read by singleQuote in the next step,
        // with no escape decoded.
        if (is(i_ + 1, '\'')) addReason(OpaqueReason::ansiCQuoting);
        appendText("$");
        ++i_;
    }

    void backquote() {
        addReason(OpaqueReason::commandSubstitution);
        expands_ = true;
        const auto close = next('`', i_ + 1);
        const auto end = close == count_ ? count_ : close + 1;
        append(i_, end);
        i_ = end;
    }

    // Stops on the newline, not past it, so that step still emits it as a separator.
    void comment() { i_ = next('\n', i_ + 1); }

    const LineCharacters& line_;
    const std::size_t count_;
    std::vector<ShellTokenizer::Span>* spans_;
    std::size_t i_ = 0;
    std::size_t wordStart_ = 0;
    std::string word_;
    // A word has begun, though word_ may be empty; flush tests this and not the text.
    bool pending_ = false;
    bool expands_ = false;
    bool endedInside_ = false;
    ShellTokenizer::Result result_;
};

}  // namespace

namespace {

ShellTokenizer::Result scan(std::string_view line, std::vector<ShellTokenizer::Span>* spans) {
    // Declared before the scanner, which refers to it until run returns.
    const LineCharacters characters(line);
    Scanner scanner(characters, spans);
    if (holdsForbiddenScalar(characters.text())) {
        scanner.addReason(OpaqueReason::controlCharacters);
    }
    return scanner.run();
}

}  // namespace

ShellTokenizer::Result ShellTokenizer::tokenize(std::string_view line) {
    return scan(line, nullptr);
}

ShellTokenizer::Located ShellTokenizer::tokenizeLocated(std::string_view line) {
    Located located;
    located.result = scan(line, &located.spans);
    return located;
}

namespace {

// Groups tokens into simple commands; Tokens is a token list taken by reference or by value
// (whose texts are then moved).
template <typename Tokens>
std::vector<ShellTokenizer::SimpleCommand> groupCommands(Tokens& tokens) {
    // The const overload deduces a const list and copies the texts; the rvalue overload deduces a
    // non-const one and moves them.
    constexpr bool taking = !std::is_const_v<Tokens>;
    const auto text = [](auto& token) -> decltype(auto) {
        if constexpr (taking) {
            return std::move(token.text);
        } else {
            return static_cast<const std::string&>(token.text);
        }
    };
    std::vector<ShellTokenizer::SimpleCommand> commands;
    ShellTokenizer::SimpleCommand current;
    bool previousWasPipe = false;
    // Reads previousWasPipe before replacing it. In "a | b; c", a gets pipesTo, b gets pipedFrom
    // and c gets neither. Empty commands, as between two separators, are dropped, but a lone ">f"
    // is kept.
    const auto close = [&](bool pipesTo) {
        current.pipesTo = pipesTo;
        current.pipedFrom = previousWasPipe;
        if (!current.words.empty() || !current.redirects.empty()) {
            commands.push_back(std::move(current));
        }
        previousWasPipe = pipesTo;
        current = ShellTokenizer::SimpleCommand{};
    };
    for (std::size_t at = 0; at < tokens.size(); ++at) {
        auto& token = tokens[at];
        switch (token.kind) {
            case Token::Kind::word:
                current.words.push_back({text(token), token.expands});
                break;
            case Token::Kind::redirect: {
                ShellTokenizer::Redirect redirect{text(token), std::nullopt};
                // Advancing the index here keeps the target out of the command's words. At the end
                // of the list or before another operator the target stays empty.
                if (at + 1 < tokens.size() && tokens[at + 1].kind == Token::Kind::word) {
                    redirect.target = text(tokens[++at]);
                }
                current.redirects.push_back(std::move(redirect));
                break;
            }
            case Token::Kind::control: close(token.text == "|" || token.text == "|&"); break;
        }
    }
    // The last command has no operator after it and would be lost without this call.
    close(false);
    return commands;
}

}  // namespace

std::vector<ShellTokenizer::SimpleCommand> ShellTokenizer::simpleCommands(
    const std::vector<Token>& tokens) {
    return groupCommands(tokens);
}

std::vector<ShellTokenizer::SimpleCommand> ShellTokenizer::simpleCommands(
    std::vector<Token>&& tokens) {
    // A named rvalue reference is an lvalue, so the template sees a non-const list and takes the
    // moving path; the caller's tokens remain, but their words and redirections have given up
    // their texts.
    return groupCommands(tokens);
}

}  // namespace OmbryLibrary
