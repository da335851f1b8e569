// A window-like object shown as one tab of a tab group: the stand-in for a native window tab.
// It carries a title, a level (normal or floating), key, visible and minimised state, an
// attached sheet and the close protocol (should-close, then will-close, then gone). Its content
// widget lives in its group's stack. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <optional>

#include "app/tabgroup/TabGroupDressing.h"

namespace Ombry {

class TabGroupWindow;

class TabbedWindow : public QObject {
    Q_OBJECT
  public:
    static constexpr int normalLevel = 0;
    static constexpr int floatingLevel = 3;

    // Not shown and in no group until a caller tabs or shows it. Owns the content. A group it
    // makes for itself gets the dressing.
    explicit TabbedWindow(QWidget* content, QSize contentSize = {960, 600},
                          TabGroupDressing groupDressing = {});
    ~TabbedWindow() override;

    QWidget* contentWidget() const { return content_; }
    QString title() const { return title_; }
    void setTitle(const QString& title);
    int level() const { return level_; }
    void setLevel(int level);
    QSize contentSize() const { return contentSize_; }

    // The group showing this window (none before it is shown or tabbed, and after it closed).
    TabGroupWindow* tabGroup() const { return group_; }
    // This window and the others of its group, in tab order; this window alone without a group.
    QList<TabbedWindow*> tabbedWindows() const;
    bool isKeyWindow() const;
    bool isVisible() const;  // the selected tab of a shown, not minimised group
    bool isMiniaturized() const;
    bool isClosed() const { return closed_; }

    // Adds another window as a tab of this window's group, right after this tab (after) or
    // before it; a window of another group leaves that group first.
    enum class Order { above, below };
    virtual void addTabbedWindow(TabbedWindow* window, Order order);
    // Shows this window: in a new group of its own when it has none, selected, active.
    void makeKeyAndOrderFront();
    // The same, but the key window stays key.
    void orderFront();
    // Centres its group on the screen; a window not yet shown is centred when it is (before its
    // group is mapped).
    void center();
    void miniaturize();
    // Whether its group fills the screen; toggling it leaves the group's other states
    // (maximised) as they were. The window manager's full screen on X11, the compositor's on
    // Wayland.
    bool isFullScreen() const;
    void toggleFullScreen();
    // Takes this tab out of its group into a new group of its own.
    void moveTabToNewWindow();

    // A window-modal sheet attached to this tab (shown while the tab is selected); null when
    // none. The sheet is owned by the caller.
    QWidget* attachedSheet() const { return sheet_; }
    void attachSheet(QWidget* sheet);

    // The user asks to close (close button, close command): asks shouldClose, then closes.
    void performClose();
    // Before the tabs close together (their window's close button): one question for all of
    // them, asked by the first tab that has one for such a close (askBeforeClosingWith); false
    // keeps every tab open. The tabs it spoke for then ask nothing more of their own.
    static bool confirmClosingTogether(const QList<TabbedWindow*>& tabs);
    // Closes without asking: willClose runs, the tab leaves its group, closed is emitted once.
    void close();

  Q_SIGNALS:
    void titleChanged(const QString& title);
    void levelChanged(int level);
    void closed();

  protected:
    // Answer false to keep the window open.
    virtual bool shouldClose() { return true; }
    // This tab's question before the tabs close together (this one among them); none when it
    // has none to ask, and the next tab is asked.
    virtual std::optional<bool> askBeforeClosingWith(const QList<TabbedWindow*>& tabs) {
        (void)tabs;
        return std::nullopt;
    }
    virtual void willClose() {}
    // Its group changed: this tab joined or left it, or the group's order or selected tab
    // changed. Told to every tab of the group, and to a tab that left it.
    virtual void tabGroupChanged() {}
    // Its group came in front of the others: it was made with this tab, or it was activated.
    // Told to every tab of the group.
    virtual void tabGroupRaised() {}

  private:
    friend class TabGroupWindow;
    void centerGroup();
    QPointer<QWidget> content_;
    QString title_;
    int level_ = normalLevel;
    QSize contentSize_;
    TabGroupDressing groupDressing_;
    TabGroupWindow* group_ = nullptr;
    QPointer<QWidget> sheet_;
    bool closed_ = false;
    bool closing_ = false;
    // center() was asked for before the window had a group.
    bool centredWhenShown_ = false;
};

}  // namespace Ombry
