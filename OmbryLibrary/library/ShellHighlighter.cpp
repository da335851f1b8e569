// The shell highlighter's single-pass lexer.
#include "OmbryLibrary/library/ShellHighlighter.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>

namespace OmbryLibrary {
namespace {

using Kind = ShellHighlighter::Kind;

bool isWhitespace(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\r';
}

bool isOperatorStart(char16_t unit) {
    return std::u16string_view(u"|&;<>()").find(unit) != std::u16string_view::npos;
}

// Parentheses may start an operator but never extend one: "&&" is one span, "((" is two.
bool isOperatorContinuation(char16_t unit) {
    return std::u16string_view(u"|&;<>").find(unit) != std::u16string_view::npos;
}

// A quote or dollar sign ends a word even without a space, so foo"bar" becomes a word and a
// string. The backslash is missing here because wordEnd treats it itself.
bool endsWord(char16_t unit) {
    return isWhitespace(unit) || isOperatorStart(unit) || unit == u'\'' || unit == u'"' ||
           unit == u'$';
}

// u_isalnum expects a whole code point, so half of a surrogate pair is refused; a letter outside
// the Basic Multilingual Plane therefore ends a variable name.
bool isNameUnit(char16_t unit) {
    return !U16_IS_SURROGATE(unit) && (unit == u'_' || u_isalnum(unit));
}

// The comparison covers both lengths, so "sudo" matches and "sudoers" does not.
bool isPrefixCommand(std::u16string_view word) {
    return std::any_of(std::begin(ShellHighlighter::prefixCommands),
                       std::end(ShellHighlighter::prefixCommands), [&](std::string_view prefix) {
                           return std::equal(
                               word.begin(), word.end(), prefix.begin(), prefix.end(),
                               [](char16_t unit, char byte) { return unit == char16_t(byte); });
                       });
}

using Open = ShellHighlighter::LineState::Open;

// Serves one text or line: construct, call run once, since it moves the spans out, then lineEnd if
// the state is wanted. Each handler starts at i_ and leaves it just past what it consumed, which
// keeps the spans ordered and the loop finite.
class Lexer {
  public:
    explicit Lexer(std::u16string_view text) : text_(text) {}
    Lexer(std::u16string_view line, const ShellHighlighter::LineState& state)
        : text_(line),
          expectCommand_(state.expectCommand),
          open_(state.open),
          wordIsCommand_(state.wordIsCommand),
          wordIsFlag_(state.wordIsFlag) {}

    std::vector<ShellHighlighter::Span> run() {
        resume();
        while (i_ < text_.size()) step();
        return std::move(spans_);
    }

    // The state after the line, with its line break taken as the text's next unit.
    ShellHighlighter::LineState lineEnd() const {
        const bool inWord = open_ == Open::word;
        // The word kinds are dropped unless a word is open, so stale values cannot make two
        // equivalent states differ.
        ShellHighlighter::LineState state{expectCommand_, open_, inWord && wordIsCommand_,
                                          inWord && wordIsFlag_};
        // Mirrors the newline rule in step, so lexing by line agrees with lexing the whole text.
        // An open string, variable or word carries expectCommand_ over unchanged.
        if (open_ == Open::none && (text_.empty() || text_.back() != u'\\'))
            state.expectCommand = true;
        return state;
    }

  private:
    // Finishes what the line before left open.
    void resume() {
        switch (open_) {
            case Open::none:
                return;
            case Open::singleQuote:
            case Open::doubleQuote:
                // The opening quote lies on an earlier line, so the body starts at unit 0 rather
                // than after a quote.
                quotedFrom(0, open_ == Open::singleQuote ? u'\'' : u'"');
                return;
            case Open::braceVariable:
                braceVariableFrom(0);
                return;
            case Open::word: {
                // If the line starts with a space, the end is 0: no span is added, yet the word
                // counts as finished.
                const std::size_t end = wordEnd(0);
                open_ = end > text_.size() ? Open::word : Open::none;
                if (wordIsCommand_ || wordIsFlag_)
                    add(0, std::min(end, text_.size()),
                        wordIsCommand_ ? Kind::command : Kind::flag);
                if (wordIsCommand_) expectCommand_ = false;
                i_ = std::min(end, text_.size());
                return;
            }
        }
    }

    void step() {
        const char16_t unit = text_[i_];
        if (unit == u' ' || unit == u'\t' || unit == u'\r') {
            ++i_;
        } else if (unit == u'\n') {
            // A backslash-newline continuation does not start a new command.
            if (i_ == 0 || text_[i_ - 1] != u'\\') expectCommand_ = true;
            ++i_;
        } else if (unit == u'"' || unit == u'\'') {
            quoted(unit);
        } else if (unit == u'#' && (i_ == 0 || isWhitespace(text_[i_ - 1]))) {
            // The comment stops before the newline, leaving it for the next step, which makes a
            // command expected again.
            const auto end = std::min(text_.find(u'\n', i_), text_.size());
            add(i_, end, Kind::comment);
            i_ = end;
        } else if (unit == u'$') {
            variable();
        } else if (isOperatorStart(unit)) {
            std::size_t end = i_ + 1;
            while (end < text_.size() && isOperatorContinuation(text_[end])) ++end;
            add(i_, end, Kind::op);
            // Only the first unit of the run decides: in "ls | wc" wc is a command, while in "ls >
            // out" out is a plain argument.
            expectCommand_ = unit != u'<' && unit != u'>';
            i_ = end;
        } else {
            word();
        }
    }

    void quoted(char16_t quote) { quotedFrom(i_ + 1, quote); }

    // A string from i_ whose body is scanned from `scan`; unclosed, it stays open.
    void quotedFrom(std::size_t scan, char16_t quote) {
        while (scan < text_.size() && text_[scan] != quote) {
            // A backslash escapes only inside double quotes; between single quotes the shell takes
            // it literally. A trailing backslash can push `scan` past the text, hence the >= and
            // the min below.
            if (quote == u'"' && text_[scan] == u'\\') ++scan;
            ++scan;
        }
        open_ = scan >= text_.size() ? (quote == u'"' ? Open::doubleQuote : Open::singleQuote)
                                     : Open::none;
        const auto end = std::min(scan + 1, text_.size());
        add(i_, end, Kind::string);
        // A string fills the command position, so a word after it is an argument or a flag.
        expectCommand_ = false;
        i_ = end;
    }

    // A "${" variable from i_ whose name is scanned from `scan`; unclosed, it stays open.
    void braceVariableFrom(std::size_t scan) {
        const auto close = text_.find(u'}', scan);
        open_ = close == std::u16string_view::npos ? Open::braceVariable : Open::none;
        const auto end = close == std::u16string_view::npos ? text_.size() : close + 1;
        add(i_, end, Kind::variable);
        i_ = end;
    }

    void variable() {
        std::size_t end;
        if (i_ + 1 < text_.size() && text_[i_ + 1] == u'{') {
            braceVariableFrom(i_ + 1);
            return;
        } else {
            // Starting past the dollar sign ensures progress: a lone "$" still yields a span of
            // one unit.
            end = i_ + 1;
            while (end < text_.size() && isNameUnit(text_[end])) ++end;
            end = std::max(end, i_ + 1);
        }
        // expectCommand_ stays as it was, so in "A=$B ls" ls is still coloured as the command.
        add(i_, end, Kind::variable);
        i_ = end;
    }

    // Where a word from `start` ends; past the text when its last unit is an escaping backslash.
    std::size_t wordEnd(std::size_t start) const {
        std::size_t end = start;
        while (end < text_.size() && !endsWord(text_[end])) end += text_[end] == u'\\' ? 2 : 1;
        return end;
    }

    void word() {
        const std::size_t start = i_;
        const std::size_t past = wordEnd(start);
        const std::size_t end = std::min(past, text_.size());
        const auto text = text_.substr(start, end - start);
        // A word with "=" counts as an assignment and leaves the command expected: in "A=1 make"
        // the first word gets no span and make is the command. front() below is valid because step
        // sends only units that do not end a word here, so the text is never empty.
        wordIsCommand_ = expectCommand_ && text.find(u'=') == std::u16string_view::npos;
        wordIsFlag_ = !wordIsCommand_ && text.front() == u'-';
        if (past > text_.size()) open_ = Open::word;
        if (wordIsCommand_) {
            add(start, end, Kind::command);
            // A word broken at the line end is never taken for a prefix, matching the whole-text
            // pass, where the backslash inside the word prevents the match.
            expectCommand_ = open_ != Open::word && isPrefixCommand(text);
        } else if (wordIsFlag_) {
            add(start, end, Kind::flag);
        }
        i_ = std::max(end, start + 1);
    }

    // An empty range comes only from resuming on an empty line.
    void add(std::size_t start, std::size_t end, Kind kind) {
        if (end > start) spans_.push_back({std::int64_t(start), std::int64_t(end - start), kind});
    }

    // Only a view: the caller's text must outlive the lexer. The spans hold plain numbers and may
    // outlive both.
    std::u16string_view text_;
    std::size_t i_ = 0;
    bool expectCommand_ = true;
    Open open_ = Open::none;
    bool wordIsCommand_ = false;
    bool wordIsFlag_ = false;
    std::vector<ShellHighlighter::Span> spans_;
};

}  // namespace

std::vector<ShellHighlighter::Span> ShellHighlighter::spans(std::u16string_view text) {
    return Lexer(text).run();
}

std::vector<ShellHighlighter::Span> ShellHighlighter::lineSpans(std::u16string_view line,
                                                                LineState& state) {
    Lexer lexer(line, state);
    auto spans = lexer.run();
    // Must follow run, since lineEnd reads the flags that the pass leaves behind.
    state = lexer.lineEnd();
    return spans;
}

// Bit 0 is expectCommand, bits 1 to 3 hold `open`, bits 4 and 5 the word kinds. An open command
// word with no command expected gives 4 * 2 + 16 = 24; the default state gives 1. The result is
// never negative, which leaves negative values free for decoded.
int ShellHighlighter::LineState::encoded() const {
    return int(expectCommand) | int(open) << 1 | int(wordIsCommand) << 4 | int(wordIsFlag) << 5;
}

ShellHighlighter::LineState ShellHighlighter::LineState::decoded(int value) {
    if (value < 0) return {};
    // Undoes encoded: 24 gives 24 >> 1 = 12, 12 & 7 = 4, an open word, and bit 16 marks it as a
    // command. Reordering the Open values or moving a bit must be done in both functions.
    return {bool(value & 1), Open((value >> 1) & 7), bool(value & 16), bool(value & 32)};
}

}  // namespace OmbryLibrary
