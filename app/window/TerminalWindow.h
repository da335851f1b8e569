// The window of one terminal tab: owns the tab's content, keeps its title in step with the
// focused pane, creates new tabs in its own group, ends every pane's program when it closes, and
// answers the tab, split, focus, zoom, font, fold and always-on-top commands of the main menu by
// action name. Created only through the factories, which neither show nor register the window.
// Main thread only.
#pragma once

#include <QColor>
#include <QPointer>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "TermMux/launch/PaneLaunch.h"
#include "TermMux/workspace/SplitLayout.h"
#include "TermMux/workspace/Workspace.h"
#include "app/arrange/DisplayAccessibility.h"
#include "app/menu/ActionResponder.h"
#include "app/menu/WindowResponders.h"
#include "app/tabgroup/TabbedWindow.h"
#include "app/window/LayoutPrompts.h"

namespace OmbryDefaults {
class UserDefaults;
}

namespace Ombry {

class PaneView;
class TabContentView;
class TabServices;
class TerminalWindowRegistry;
class WindowMenuActions;
namespace TesseltThemeImport {
enum class Source;
}

// The host of its tab in the workspace from make() until it or the tab goes.
class TerminalWindow final : public TabbedWindow,
                             public ActionResponder,
                             public WindowResponders,
                             public TermMux::TabHost {
    Q_OBJECT
  public:
    static constexpr int defaultWidth = 960;
    static constexpr int defaultHeight = 600;
    static constexpr const char* tabbingIdentifier = "ombry.terminal";
    // Font sizes of the font commands, in points.
    static constexpr double actualFontSize = 13;
    static constexpr double minimumFontSize = 8;
    static constexpr double maximumFontSize = 40;

    // The menu actions every terminal window answers in this build (its registry's come on top).
    static std::set<std::string> menuActions();

    // Around a tab's content (which it owns from now on).
    static TerminalWindow* make(TabContentView* content,
                                QSize size = {defaultWidth, defaultHeight});
    // Around a new tab of the workspace, made on the tab services, whose first pane the request
    // describes; null after an alert when the pane cannot be made.
    static TerminalWindow* make(TabServices& tabs, TermMux::Workspace& workspace,
                                const TermMux::PaneLaunchRequest& request);
    // Around a new tab of the workspace whose panes a saved layout's specs describe, made on the
    // tab services, titled with its first pane's title (or "Ombry"). Throws as
    // TabContentView::open() does, leaving nothing open.
    static TerminalWindow* make(TabServices& tabs, TermMux::Workspace& workspace,
                                const TermMux::TabModel::SpawnShape& specs,
                                std::optional<QSize> size = std::nullopt);
    // Around a pane moving from another tab (Workspace::movePaneToNewWindow(), recorded in the
    // tab it leaves) in a new tab of the workspace, titled with its title (or "Ombry"); null,
    // nothing changed, when the move is refused (an editor split and its origin stay together).
    static TerminalWindow* make(TabServices& tabs, TermMux::Workspace& workspace, PaneView* moving,
                                std::optional<QSize> size = std::nullopt);

    // The terminal window that shows the tab, as the tab's workspace keeps it; null for none.
    static TerminalWindow* showing(TabContentView& tab);
    // The key window among the workspace's, when it is a terminal window.
    static TerminalWindow* keyTerminalWindow(const TermMux::Workspace& workspace);

    TabContentView* content() const { return content_; }
    // The workspace that holds the tab; null once it went.
    TermMux::Workspace* workspace() const;
    // The registry that keeps this window, set when it adds the window; a QObject (the delegate),
    // held weakly. The window's new tabs and the windows its panes move to go to it, the window
    // leaves it when it closes, and its panel commands reach the registry's panels; its tab's
    // chrome starts the registry's pane drag. Null while none keeps it.
    TerminalWindowRegistry* registry() const;
    void setRegistry(TerminalWindowRegistry* registry);
    // The display accessibility settings its registry hands; both off while none keeps it.
    DisplayAccessibility displayAccessibility() const;
    // The user defaults its registry reads settings from; the application's while none keeps it.
    const OmbryDefaults::UserDefaults& userDefaults() const;
    bool explicitTabClose() const { return explicitTabClose_; }
    // The directory a new tab or window starts in: the focused pane's last reported directory,
    // never that of a remote pane.
    std::optional<std::string> inheritedDirectory() const;

    void addTabbedWindow(TabbedWindow* window, Order order) override;

    // Actions.
    void newWindowForTab();
    // A new tab of this window's group (and workspace) whose first pane the request describes,
    // made key; null after an alert when the pane cannot be made.
    TerminalWindow* addTab(const TermMux::PaneLaunchRequest& request);
    void toggleAlwaysOnTop();
    void splitRight();
    void splitDown();
    void closePane();
    void focusNeighbor(TermMux::SplitDirection direction);
    void toggleZoom();
    void equalizePanes();
    // Every pane of the tab by delta points (8 to 40), or back to 13; the focused pane shows the
    // size as "<n> pt".
    void adjustFontSize(double delta, bool reset);
    // Folds or unfolds the focused pane's last command output; beeps when there is none.
    void toggleLastCommandOutput();
    // Whether the focused pane's last command output is folded; none when none can fold.
    std::optional<bool> lastCommandFoldState() const;

    // Starts a colour theme import into the focused pane (nothing without a tab content view).
    void importTheme(TesseltThemeImport::Source source);

    // The next (step 1) or previous (step -1) tab of the group, wrapping around.
    void selectNeighbourTab(int step);

    bool respondsTo(std::string_view action) const override;
    MenuItemState validate(std::string_view action) override;
    void perform(std::string_view action, int tag) override;
    // In the menu's chain: the tab's focused pane, then this window.
    std::vector<ActionResponder*> chainResponders() override;

    // Shows a message attached to this window as a sheet (not blocking).
    void showSheetMessage(const QString& text);

    // Recomputes the tab's accessory: the first production environment among the panes in
    // layout order (else the first environment at all) and whether a pane needs attention.
    void refreshTabBadge();
    // Builds or clears the accessory on this window's tab.
    void setTabAccessory(const std::optional<QString>& badge, const std::optional<QColor>& color,
                         bool needsAttention);
    // The accessory widget on this window's tab, null when there is none.
    QWidget* tabAccessory() const;

    // What the window's layout tools ask and how they refuse; the windows they make from it and
    // its new tabs get the same.
    LayoutPrompts layoutPrompts;

  protected:
    // Closing the tab asks first while a program works in one of its panes (CloseQuestion).
    bool shouldClose() override;
    // The same question once for every terminal tab of a window that closes.
    std::optional<bool> askBeforeClosingWith(const QList<TabbedWindow*>& tabs) override;
    void willClose() override;
    // The tab's model follows its group: the group's terminal tabs, in order, are one window of
    // the workspace, with its selected tab (TerminalWindowWorkspace.cpp).
    void tabGroupChanged() override;
    // The workspace shows its window of the tab in front.
    void tabGroupRaised() override;

  private:
    explicit TerminalWindow(TabContentView* content, QSize size);
    ~TerminalWindow() override;
    // The registry's menu actions that answer the action; null when none does.
    WindowMenuActions* registryActionsFor(std::string_view action) const;

    TabContentView* content_;
    bool explicitTabClose_ = false;
    // A question for the whole window was answered yes: this tab's close asks nothing more.
    bool closeAgreed_ = false;
    TerminalWindowRegistry* registry_ = nullptr;
    QPointer<QObject> registryObject_;
};

}  // namespace Ombry
