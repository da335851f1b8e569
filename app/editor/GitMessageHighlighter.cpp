#include "app/editor/GitMessageHighlighter.h"

#include <QTextCharFormat>

namespace Ombry::GitMessageHighlighter {

namespace {

bool isLineTerminator(QChar character) {
    const char16_t unit = character.unicode();
    return unit == u'\n' || unit == u'\r' || unit == 0x0085 || unit == 0x2028 || unit == 0x2029;
}

// White space that is not a line break: spaces, tabs and the other space separators.
bool isBlank(QChar character) {
    return character == u'\t' || character.category() == QChar::Separator_Space;
}

bool isBlankLine(QStringView line) {
    for (QChar character : line)
        if (!isBlank(character)) return false;
    return true;
}

}  // namespace

QColor baseColor() {
    return QColor::fromRgbF(0.92f, 0.92f, 0.92f);
}
QColor commentColor() {
    return QColor::fromRgbF(0.5f, 0.5f, 0.5f);
}
QColor subjectColor() {
    return QColor::fromRgbF(0.55f, 0.8f, 0.98f);
}
QColor overLimitColor() {
    return QColor::fromRgbF(0.98f, 0.7f, 0.4f);
}
QColor commandWordColor() {
    return QColor::fromRgbF(0.95f, 0.55f, 0.62f);
}

void spans(QStringView line, qsizetype location, bool isRebase, PassState& state,
           std::vector<Span>& into) {
    const qsizetype length = line.size();
    if (line.startsWith(u'#')) {
        into.push_back({location, length, commentColor()});
        return;
    }
    if (isRebase) {
        qsizetype word = 0;
        while (word < length && !line[word].isSpace()) ++word;
        if (word > 0) into.push_back({location, word, commandWordColor()});
        return;
    }
    if (state.subjectToCome) {
        if (isBlankLine(line)) return;
        state.subjectToCome = false;
        into.push_back({location, std::min(length, subjectLimit), subjectColor()});
        if (length > subjectLimit)
            into.push_back({location + subjectLimit, length - subjectLimit, overLimitColor()});
        return;
    }
    if (length > bodyLimit)
        into.push_back({location + bodyLimit, length - bodyLimit, overLimitColor()});
}

std::vector<Span> fullPass(const QString& text, bool isRebase) {
    std::vector<Span> result;
    PassState state;
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && !isLineTerminator(text[end])) ++end;
        spans(QStringView(text).mid(start, end - start), start, isRebase, state, result);
        if (end < size && text[end] == u'\r' && end + 1 < size && text[end + 1] == u'\n') ++end;
        start = end + 1;
    }
    std::erase_if(result, [size](const Span& span) { return span.location + span.length > size; });
    return result;
}

}  // namespace Ombry::GitMessageHighlighter

namespace Ombry {

namespace {

// Block states: the previous block left the subject still to come, or already seen.
constexpr int subjectToComeState = 1;
constexpr int subjectSeenState = 0;

}  // namespace

GitMessageSyntaxHighlighter::GitMessageSyntaxHighlighter(QTextDocument* document, bool isRebase)
    : QSyntaxHighlighter(document), isRebase_(isRebase) {}

void GitMessageSyntaxHighlighter::highlightBlock(const QString& text) {
    GitMessageHighlighter::PassState state{previousBlockState() != subjectSeenState};
    std::vector<GitMessageHighlighter::Span> found;
    // A block may hold U+2028 line separators: each is a line of its own.
    qsizetype start = 0;
    while (true) {
        qsizetype end = text.indexOf(QChar(0x2028), start);
        if (end < 0) end = text.size();
        GitMessageHighlighter::spans(QStringView(text).mid(start, end - start), start, isRebase_,
                                     state, found);
        if (end == text.size()) break;
        start = end + 1;
    }
    for (const auto& span : found) {
        QTextCharFormat format;
        format.setForeground(span.color);
        setFormat(static_cast<int>(span.location), static_cast<int>(span.length), format);
    }
    setCurrentBlockState(state.subjectToCome ? subjectToComeState : subjectSeenState);
}

}  // namespace Ombry
