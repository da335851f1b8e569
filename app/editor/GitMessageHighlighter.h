// Colouring of git commit messages and rebase lists: comment lines, the subject (its first 50
// UTF-16 units), whatever runs past 50 units in the subject or 72 in the body, and the command
// word of each rebase line.
//
// The full pass walks every line of the text with one pass state; GitMessageSyntaxHighlighter
// applies the same per-line rule block by block, carrying "subject still to come" as the block
// state, so an edit recolours only the blocks whose state changes and gives the same result.
//
// Given a spell checker (commit messages only), it also underlines the misspelt words of the
// lines git keeps: not the comment lines ("#"), and nothing from git's cut line on (what
// follows it, the diff of a verbose commit, is cut off the message).
#pragma once

#include <QColor>
#include <QString>
#include <QStringView>
#include <QSyntaxHighlighter>
#include <vector>

namespace Ombry::GitMessageHighlighter {

// A stretch of text (UTF-16 units of the whole text) and its colour.
struct Span {
    qsizetype location = 0;
    qsizetype length = 0;
    QColor color;
    friend bool operator==(const Span&, const Span&) = default;
};

// What one pass carries from line to line.
struct PassState {
    bool subjectToCome = true;
};

inline constexpr qsizetype subjectLimit = 50;
inline constexpr qsizetype bodyLimit = 72;

QColor baseColor();
QColor commentColor();
QColor subjectColor();
QColor overLimitColor();
QColor commandWordColor();

// The per-line rule: one line without its terminator, starting at `location` in the whole text.
void spans(QStringView line, qsizetype location, bool isRebase, PassState& state,
           std::vector<Span>& into);

// The full pass over a whole text; every standard line terminator (LF, CR, CRLF, NEL, U+2028,
// U+2029) ends a line.
std::vector<Span> fullPass(const QString& text, bool isRebase);

}  // namespace Ombry::GitMessageHighlighter

namespace OmbrySpelling {
class SpellChecker;
}

namespace Ombry {

class GitMessageSyntaxHighlighter final : public QSyntaxHighlighter {
  public:
    // Git's cut line: the message ends before it.
    static constexpr QStringView cutLine =
        u"# ------------------------ >8 ------------------------";

    // Without a spell checker nothing is underlined; the checker outlives the highlighter.
    GitMessageSyntaxHighlighter(QTextDocument* document, bool isRebase,
                                OmbrySpelling::SpellChecker* spelling = nullptr);

  protected:
    void highlightBlock(const QString& text) override;

  private:
    void underlineMisspelt(QStringView line, qsizetype location);

    bool isRebase_;
    OmbrySpelling::SpellChecker* spelling_;
};

}  // namespace Ombry
