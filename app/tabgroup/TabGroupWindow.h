// One native-looking tabbed window: a QMainWindow with a tab bar and a stack holding the content
// of each TabbedWindow of the group. The group's title and level follow its selected tab; a
// group whose last tab leaves is destroyed. The groups are the application's top-level windows of
// this class, ordered front to back by the time each was made or last activated; a group whose
// last tab left, or that is being destroyed, is no longer listed.
#pragma once

#include <QList>
#include <QMainWindow>
#include <chrono>
#include <functional>

class QStackedWidget;
class QTabBar;
class QToolBar;
class QToolButton;

namespace Ombry {

class TabbedWindow;

class TabGroupWindow final : public QMainWindow {
    Q_OBJECT
  public:
    explicit TabGroupWindow(QSize contentSize);
    ~TabGroupWindow() override;

    const QList<TabbedWindow*>& windows() const { return windows_; }
    TabbedWindow* selectedWindow() const;
    void select(TabbedWindow* window);
    QTabBar* tabBar() const { return tabBar_; }

    // Every group, front to back (the most recently activated first).
    static QList<TabGroupWindow*> orderedGroups();
    // Every tabbed window, front to back: the selected tab of each group first.
    static QList<TabbedWindow*> orderedWindows();
    // The selected tab of the active group; null when no group is active.
    static TabbedWindow* keyWindow();

    // The plus button of the tab bar asks the selected tab for a new tab.
    std::function<void(TabbedWindow* selected)> onNewTab;
    // Told about every group once it is made (the main menu gives it its bar).
    static inline std::function<void(TabGroupWindow*)> onCreated;
    // Fills the compact toolbar every group carries; no toolbar while unset.
    static inline std::function<void(TabGroupWindow&, QToolBar&)> fillToolbar;

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

  private:
    friend class TabbedWindow;
    void insert(TabbedWindow* window, int index);
    void remove(TabbedWindow* window);
    void refreshFromSelection();
    void refreshTab(TabbedWindow* window);
    // Tells each tab of the group that it changed.
    void tellTabs();
    // Whether the group is listed among the groups (until its last tab leaves or it goes).
    bool isListed() const { return !retired_; }

    QList<TabbedWindow*> windows_;
    // When the group was made or last activated: the front-to-back order of the groups.
    std::chrono::steady_clock::time_point raisedAt_ = std::chrono::steady_clock::now();
    bool retired_ = false;
    QWidget* bar_;
    QTabBar* tabBar_;
    QToolButton* newTabButton_;
    QStackedWidget* stack_;
};

}  // namespace Ombry
