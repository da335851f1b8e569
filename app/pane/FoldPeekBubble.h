// The fold peek's bubble: the command line, the first and last lines of a folded output, how
// many lines were left out, and how the command ended, with an "Auto-Fold…" button. A snapshot
// taken when it opens. Only the button takes the pointer; clicks, scrolling and selection
// anywhere else go through to the pane underneath. Main thread only.
#pragma once

#include <QFrame>
#include <functional>

#include "TermSession/session/TerminalSurfaceSession.h"

class QLabel;
class QPushButton;

namespace Ombry {

class FoldPeekBubble final : public QFrame {
    Q_OBJECT
  public:
    using Peek = TermEngine::CommandFolds::FoldPeek;
    static constexpr int maximumWidth = 560;
    // Lines longer than this are cut to one less and "…".
    static constexpr int lineLimit = 90;

    explicit FoldPeekBubble(const Peek& peek);

    // The body's lines (head, the "⋯ n more lines" line, tail) and the footer's parts.
    static QStringList bodyLines(const Peek& peek);
    static QStringList footerParts(const Peek& peek);
    static QString accessibilityText(const Peek& peek);
    QString footerText() const;
    bool footerShowsFailure() const { return failed_; }
    QPushButton* settingsButton() const { return settingsButton_; }

    std::function<void()> onSettings;

  private:
    QLabel* footer_;
    QPushButton* settingsButton_;
    bool failed_ = false;
};

}  // namespace Ombry
