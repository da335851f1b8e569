// Shell colouring for the editor window, block by block: each line is lexed from the state the
// line before left open (a quote, a "${", a word broken by a backslash-newline, whether a
// command comes next), so a keystroke recolours only the lines whose state changes.
#pragma once

#include <QSyntaxHighlighter>

namespace Ombry {

class ShellSyntaxHighlighter final : public QSyntaxHighlighter {
  public:
    explicit ShellSyntaxHighlighter(QTextDocument* document);

  protected:
    void highlightBlock(const QString& text) override;
};

}  // namespace Ombry
