// Shows the visible text of a native tmux window's focused pane, or that reading it failed, as a
// sheet on the window: at most one snapshot sheet at a time, read-only monospaced text, and none
// at all on a window that already shows a sheet. Main thread only.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QSize>
#include <string>

namespace Ombry {

class TabbedWindow;

class TmuxPaneSnapshotViewer final {
  public:
    static constexpr QSize textSize{620, 340};
    static constexpr int textPointSize = 12;
    static constexpr int textInsetX = 10;
    static constexpr int textInsetY = 8;

    // A newer snapshot on another window replaces the one shown.
    void show(const std::string& text, TabbedWindow& window);
    void showFailure(TabbedWindow& window);
    // Closes the snapshot sheet when one is shown.
    void dismiss();

    // The snapshot sheet shown, or null.
    QDialog* sheet() const { return sheet_.data(); }

  private:
    static void end(QDialog* box, TabbedWindow* window);

    QPointer<QDialog> sheet_;
    QPointer<TabbedWindow> sheetWindow_;
};

}  // namespace Ombry
