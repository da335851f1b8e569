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

bool isOperatorContinuation(char16_t unit) {
    return std::u16string_view(u"|&;<>").find(unit) != std::u16string_view::npos;
}

bool endsWord(char16_t unit) {
    return isWhitespace(unit) || isOperatorStart(unit) || unit == u'\'' || unit == u'"' ||
           unit == u'$';
}

bool isNameUnit(char16_t unit) {
    return !U16_IS_SURROGATE(unit) && (unit == u'_' || u_isalnum(unit));
}

bool isPrefixCommand(std::u16string_view word) {
    return std::any_of(std::begin(ShellHighlighter::prefixCommands),
                       std::end(ShellHighlighter::prefixCommands), [&](std::string_view prefix) {
                           return std::equal(
                               word.begin(), word.end(), prefix.begin(), prefix.end(),
                               [](char16_t unit, char byte) { return unit == char16_t(byte); });
                       });
}

class Lexer {
  public:
    explicit Lexer(std::u16string_view text) : text_(text) {}

    std::vector<ShellHighlighter::Span> run() {
        while (i_ < text_.size()) step();
        return std::move(spans_);
    }

  private:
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
            const auto end = std::min(text_.find(u'\n', i_), text_.size());
            add(i_, end, Kind::comment);
            i_ = end;
        } else if (unit == u'$') {
            variable();
        } else if (isOperatorStart(unit)) {
            std::size_t end = i_ + 1;
            while (end < text_.size() && isOperatorContinuation(text_[end])) ++end;
            add(i_, end, Kind::op);
            expectCommand_ = unit != u'<' && unit != u'>';
            i_ = end;
        } else {
            word();
        }
    }

    void quoted(char16_t quote) {
        std::size_t scan = i_ + 1;
        while (scan < text_.size() && text_[scan] != quote) {
            if (quote == u'"' && text_[scan] == u'\\') ++scan;
            ++scan;
        }
        const auto end = std::min(scan + 1, text_.size());
        add(i_, end, Kind::string);
        expectCommand_ = false;
        i_ = end;
    }

    void variable() {
        std::size_t end;
        if (i_ + 1 < text_.size() && text_[i_ + 1] == u'{') {
            const auto close = text_.find(u'}', i_ + 1);
            end = close == std::u16string_view::npos ? text_.size() : close + 1;
        } else {
            end = i_ + 1;
            while (end < text_.size() && isNameUnit(text_[end])) ++end;
            end = std::max(end, i_ + 1);
        }
        add(i_, end, Kind::variable);
        i_ = end;
    }

    void word() {
        const std::size_t start = i_;
        std::size_t end = i_;
        while (end < text_.size() && !endsWord(text_[end])) end += text_[end] == u'\\' ? 2 : 1;
        end = std::min(end, text_.size());
        const auto text = text_.substr(start, end - start);
        if (expectCommand_ && text.find(u'=') == std::u16string_view::npos) {
            add(start, end, Kind::command);
            expectCommand_ = isPrefixCommand(text);
        } else if (text.front() == u'-') {
            add(start, end, Kind::flag);
        }
        i_ = std::max(end, start + 1);
    }

    void add(std::size_t start, std::size_t end, Kind kind) {
        spans_.push_back({std::int64_t(start), std::int64_t(end - start), kind});
    }

    std::u16string_view text_;
    std::size_t i_ = 0;
    bool expectCommand_ = true;
    std::vector<ShellHighlighter::Span> spans_;
};

}  // namespace

std::vector<ShellHighlighter::Span> ShellHighlighter::spans(std::u16string_view text) {
    return Lexer(text).run();
}

}  // namespace OmbryLibrary
