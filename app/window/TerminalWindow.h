// The window of one terminal tab: owns the tab's content, keeps its title in step with the
// focused pane, creates new tabs in its own group, ends every pane's program when it closes, and
// answers the tab, split, focus and zoom commands. Created only through the factories, which
// neither show nor register the window. Main thread only.
#pragma once

#include <QPointer>
#include <optional>
#include <string>

#include "app/layout/SplitLayout.h"
#include "app/tabgroup/TabbedWindow.h"
#include "app/window/WindowShortcuts.h"

class QAction;

namespace Ombry {

class PaneView;
class TabContentView;

class TerminalWindow final : public TabbedWindow {
    Q_OBJECT
  public:
    static constexpr int defaultWidth = 960;
    static constexpr int defaultHeight = 600;
    static constexpr const char* tabbingIdentifier = "ombry.terminal";

    // Around a tab's content (which it owns from now on).
    static TerminalWindow* make(TabContentView* content,
                                QSize size = {defaultWidth, defaultHeight});
    // Around an existing pane, titled with its title (or "Ombry").
    static TerminalWindow* make(PaneView* pane, std::optional<QSize> size = std::nullopt);

    // Every terminal window, front to back.
    static QList<TerminalWindow*> allTerminalWindows();
    // The key window when it is a terminal window.
    static TerminalWindow* keyTerminalWindow();

    TabContentView* content() const { return content_; }
    bool explicitTabClose() const { return explicitTabClose_; }
    // "Ombry", or "[Isolated QA] Ombry" under the QA profile, for an empty title.
    static QString windowTitle(const QString& title);
    // The directory a new tab or window starts in: the focused pane's last reported directory,
    // never that of a remote pane.
    std::optional<std::string> inheritedDirectory() const;

    void addTabbedWindow(TabbedWindow* window, Order order) override;

    // Actions.
    void newWindowForTab();
    void toggleAlwaysOnTop();
    void splitRight();
    void splitDown();
    void closePane();
    void focusNeighbor(SplitDirection direction);
    void toggleZoom();
    void equalizePanes();

    void perform(WindowCommand command);

    // Shows a message attached to this window as a sheet (not blocking).
    void showSheetMessage(const QString& text);

  protected:
    bool shouldClose() override;
    void willClose() override;

  private:
    explicit TerminalWindow(TabContentView* content, QSize size);
    void installActions();

    TabContentView* content_;
    bool explicitTabClose_ = false;
};

}  // namespace Ombry
