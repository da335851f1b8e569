/*
 * Turns the lines of a commit message or rebase list into coloured spans and applies them to a
 * document. The rule for one line is shared by a pass over a whole text, which finds the line ends
 * itself, and by the highlighter, which Qt hands one block at a time. What a line must know of
 * those before it travels in PassState, and from block to block in an integer state, so lines have
 * to be handled from top to bottom. Spelling underlines come last, because they build on the
 * colours already set.
 */
#include "app/editor/GitMessageHighlighter.h"

#include <QTextCharFormat>

#include "app/editor/SpellCheckedWords.h"

namespace Ombry::GitMessageHighlighter {

namespace {

bool isLineTerminator(QChar character) {
    const char16_t unit = character.unicode();
    return unit == u'\n' || unit == u'\r' || unit == 0x0085 || unit == 0x2028 || unit == 0x2029;
}

// White space that is not a line break: spaces, tabs and the other space separators.
bool isBlank(QChar character) {
    // The tab is named on its own because Unicode files it under control characters, not under
    // space separators.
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
    // Tested before everything else and without touching the state, so a comment line above the
    // subject is not taken for the subject.
    if (line.startsWith(u'#')) {
        into.push_back({location, length, commentColor()});
        return;
    }
    if (isRebase) {
        qsizetype word = 0;
        while (word < length && !line[word].isSpace()) ++word;
        // The word is counted from the first column: "pick 1a2b Fix" colours four units, while a
        // line that is empty or starts with white space gets no span.
        if (word > 0) into.push_back({location, word, commandWordColor()});
        return;
    }
    if (state.subjectToCome) {
        // Blank lines leave the state alone, so the subject is the first line that holds something
        // else.
        if (isBlankLine(line)) return;
        state.subjectToCome = false;
        // A subject of 60 units at location 0 gives the spans {0, 50} and {50, 10}; one of exactly
        // 50 gives only the first.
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
        // Steps over the LF of a CRLF, so the pair ends a single line: in "a\r\nb" the lines start
        // at 0 and 3.
        if (end < size && text[end] == u'\r' && end + 1 < size && text[end + 1] == u'\n') ++end;
        start = end + 1;
    }
    std::erase_if(result, [size](const Span& span) { return span.location + span.length > size; });
    return result;
}

}  // namespace Ombry::GitMessageHighlighter

namespace Ombry {

namespace {

// Block states: whether the subject is still to come after the block, and whether the cut line
// has been passed. The first block sees -1: subject to come, no cut line.
constexpr int subjectToComeFlag = 1;
// The flags combine: 0 means the subject was seen and no cut line, 3 that the cut line came while
// the subject was still to come.
constexpr int belowCutLineFlag = 2;

QColor misspeltUnderlineColor() {
    return QColor::fromRgbF(0.95f, 0.3f, 0.3f);
}

}  // namespace

GitMessageSyntaxHighlighter::GitMessageSyntaxHighlighter(QTextDocument* document, bool isRebase,
                                                         OmbrySpelling::SpellChecker* spelling)
    : QSyntaxHighlighter(document), isRebase_(isRebase), spelling_(spelling) {}

void GitMessageSyntaxHighlighter::highlightBlock(const QString& text) {
    const int previous = previousBlockState();
    GitMessageHighlighter::PassState state{previous < 0 || (previous & subjectToComeFlag) != 0};
    bool belowCutLine = previous >= 0 && (previous & belowCutLineFlag) != 0;
    std::vector<GitMessageHighlighter::Span> found;
    // Where the lines of the block start and end.
    std::vector<std::pair<qsizetype, qsizetype>> lines;
    // A block may hold U+2028 line separators: each is a line of its own.
    qsizetype start = 0;
    // Runs at least once, so an empty block still counts as one empty line.
    while (true) {
        qsizetype end = text.indexOf(QChar(0x2028), start);
        if (end < 0) end = text.size();
        GitMessageHighlighter::spans(QStringView(text).mid(start, end - start), start, isRebase_,
                                     state, found);
        lines.emplace_back(start, end);
        if (end == text.size()) break;
        start = end + 1;
    }
    // The locations were counted from the start of the block, which is what setFormat expects.
    for (const auto& span : found) {
        QTextCharFormat format;
        format.setForeground(span.color);
        setFormat(static_cast<int>(span.location), static_cast<int>(span.length), format);
    }
    for (const auto& [lineStart, lineEnd] : lines) {
        const QStringView line = QStringView(text).mid(lineStart, lineEnd - lineStart);
        // Only an exact match counts, not a line with trailing spaces. Once set, the flag is
        // carried into all later blocks; it stops the underlining, not the colouring.
        if (line == cutLine) belowCutLine = true;
        if (spelling_ && !belowCutLine && !line.startsWith(u'#'))
            underlineMisspelt(line, lineStart);
    }
    setCurrentBlockState((state.subjectToCome ? subjectToComeFlag : 0) |
                         (belowCutLine ? belowCutLineFlag : 0));
}

// Adds the underline to whatever colour each character of a misspelt word already has.
void GitMessageSyntaxHighlighter::underlineMisspelt(QStringView line, qsizetype location) {
    for (const auto& word : SpellCheckedWords::misspelt(line, *spelling_)) {
        for (qsizetype unit = 0; unit < word.length; ++unit) {
            const int position = static_cast<int>(location + word.location + unit);
            // setFormat replaces the whole format, so each unit's own format is read back first. A
            // word of five units at 48 in the subject keeps the subject colour on two units and
            // the over-limit colour on three.
            QTextCharFormat underlined = format(position);
            underlined.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
            underlined.setUnderlineColor(misspeltUnderlineColor());
            setFormat(position, 1, underlined);
        }
    }
}

}  // namespace Ombry
