// The tools of one tab that reach all of its panes: broadcast input (each pane's badge, border
// and key fan-out), the find bar over the focused pane, and the tab-wide font size. It works on
// the tab's pane views (the views of its model's panes) and draws the find bar on the tab's
// surface; the font size goes into the services' configuration. Owned by the tab view; the
// window's find, broadcast and font commands call it. Main thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace TermEngine {
struct KeyInput;
}

namespace Ombry {

class FindBar;
class PaneView;
class TabPaneViews;
class TabServices;

class TabTools final {
  public:
    // All three outlive the tools.
    TabTools(const TabPaneViews& panes, QWidget& surface, TabServices& services);

    // What is typed in one pane also goes to every other pane of the tab.
    bool broadcasts() const { return broadcast_; }
    void setBroadcast(bool on);
    // Each pane's badge, 2-point border and key fan-out, after broadcast or the panes changed.
    void refreshBroadcastIndicators();

    FindBar* findBar() const;
    // Opens the bar (or keeps the open one) over the focused pane and gives it the keyboard.
    void showFind();
    FindBar* makeFindBar();
    // Over the focused pane's top-right corner (also on every layout pass).
    void positionFindBar();
    // next: Find Next (towards older output); false: Find Previous. Moves and hands the keyboard
    // back to the pane with the bar left open. With the bar closed it searches the last query
    // again (the newest match first) the same way; with no query yet it opens the bar.
    void findNext(bool next);
    // The text the bar held when it last closed; empty before.
    const QString& lastQuery() const { return lastQuery_; }
    void closeFindBar(bool refocus);
    // While Find Next hands the keyboard back, focusing the pane keeps the bar open.
    bool keepFindOnFocus() const { return keepFindOnFocus_; }

    // Every pane of the tab at the focused pane's size plus delta (8 to 40 points), or 13; the
    // size goes to the font size writer and is shown as "<n> pt".
    void adjustFontSize(double delta, bool reset);
    // Writes a new font size into the configuration of the tab's services (the default); a test
    // passes its own.
    std::function<void(double pointSize)> fontSizeWriter;

  private:
    // Copies a key typed in the source pane to every other pane of the tab.
    void fanOut(PaneView* source, const TermEngine::KeyInput& key,
                const std::optional<std::string>& text) const;

    const TabPaneViews& panes_;
    QWidget& surface_;
    bool broadcast_ = false;
    QPointer<FindBar> findBar_;
    bool keepFindOnFocus_ = false;
    QString lastQuery_;
};

}  // namespace Ombry
