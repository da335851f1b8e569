// One native-looking tabbed window: a QMainWindow with a tab bar and a stack holding the content
// of each TabbedWindow of the group. The group's title and level follow its selected tab; a
// group whose last tab leaves is destroyed. The groups are the application's top-level windows of
// this class, ordered front to back by the time each was made or last activated; a group whose
// last tab left, or that is being destroyed, is no longer listed.
#pragma once

#include <QList>
#include <QMainWindow>
#include <functional>

#include "app/tabgroup/TabGroupDressing.h"

class QStackedWidget;
class QTabBar;
class QToolButton;

namespace Ombry {

class TabbedWindow;

class TabGroupWindow final : public QMainWindow {
    Q_OBJECT
  public:
    // Filled and announced as the dressing says.
    explicit TabGroupWindow(QSize contentSize, const TabGroupDressing& dressing = {});
    ~TabGroupWindow() override;

    const QList<TabbedWindow*>& windows() const { return windows_; }
    TabbedWindow* selectedWindow() const;
    void select(TabbedWindow* window);
    QTabBar* tabBar() const { return tabBar_; }

    // Whether the group is listed among the groups (until its last tab leaves or it goes).
    bool isListed() const { return !retired_; }
    // A listed group the desktop has active: its selected tab is the key window.
    bool isKey() const;

    // The plus button of the tab bar asks the selected tab for a new tab.
    std::function<void(TabbedWindow* selected)> onNewTab;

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

    QList<TabbedWindow*> windows_;
    bool retired_ = false;
    QWidget* bar_;
    QTabBar* tabBar_;
    QToolButton* newTabButton_;
    QStackedWidget* stack_;
};

}  // namespace Ombry
