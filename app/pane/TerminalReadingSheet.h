// "Read Terminal Screen…": the text of a full-screen program's screen (the alternate screen
// only, never the primary screen or the scrollback) in a read-only sheet on the pane's window.
// Refused silently for a private pane, under secure keyboard entry, in an editor pane, at a
// password prompt and on the primary screen; a privacy change between reading and showing drops
// the text. One sheet per window; closing it clears its copy of the text. Main thread only.
#pragma once

#include <QDialog>
#include <QSize>
#include <string>

class QPlainTextEdit;
class QScreen;

namespace Ombry {

class PaneView;

class TerminalReadingSheet final : public QDialog {
    Q_OBJECT
  public:
    static constexpr double screenWidthShare = 0.84;
    static constexpr double screenHeightShare = 0.7;
    static constexpr QSize withoutScreen{756, 455};
    static constexpr QSize largest{740, 500};
    static constexpr QSize smallest{340, 240};
    static constexpr const char* table = "TerminalReading";
    static constexpr const char* truncatedNotice =
        "This view shows the beginning of a large screen.";

    // The refusal rule.
    static bool canReadScreen(PaneView& pane);
    // Reads the pane's screen and presents it on the pane's window.
    static void readScreen(PaneView& pane);
    // The content size for a window on that screen (none: no screen).
    static QSize contentSize(const QScreen* screen);
    static TerminalReadingSheet* present(const std::string& text, bool truncated, QWidget* window);

    QPlainTextEdit* textView() const { return text_; }

  private:
    TerminalReadingSheet(const std::string& text, bool truncated, QWidget* window);
    void done(int result) override;

    QPlainTextEdit* text_;
};

}  // namespace Ombry
