// The command library panel: one for the application (made by its root), an overlay widget inside the terminal
// window it was opened over (680 by 460, centred, 90 points below the window's top, kept inside
// the window). It builds the context its view reaches the window through: every pane's command
// log, the menu's shortcuts, insertion at the prompt of the pane that was focused (never run),
// closing with focus given back, the pane's folder when it is local, the stored history through
// the feed, and the path chooser.
//
// Invariants: at most one panel is open; opening replaces the open one without restoring focus;
// focus leaving the panel, or its window being deactivated, closes it, except while the path
// chooser runs. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OmbryLibrary/history/HistoryEntry.h"
#include "OmbryLibrary/library/LibraryContext.h"
#include "OmbryLibrary/library/LibraryTab.h"
#include "app/library/CommandStoreLoader.h"
#include "app/library/LibraryPanelView.h"
#include "app/session/TabControls.h"

namespace OmbryLibrary {
class CommandStore;
}

namespace Ombry {

class OpenPanes;
class TabbedWindow;
struct Menu;

class LibraryPanel final : public QObject {
    Q_OBJECT
  public:
    static constexpr int width = 680;
    static constexpr int height = 460;
    static constexpr int topOffset = 90;
    // The most stored entries the history tab loads.
    static constexpr std::int64_t historyLoadLimit = 50'000;

    // Needs the application object; opens over the open panes' windows.
    explicit LibraryPanel(const OpenPanes& panes);
    ~LibraryPanel() override;

    // Opens the panel on the tab over the terminal window, replacing any open one.
    void show(OmbryLibrary::LibraryTab tab, TabbedWindow* window);
    // The same over a window tab's content shown inside host.
    void show(OmbryLibrary::LibraryTab tab, TabControls* content, QWidget* host);
    // The menu's entry: hides the shortcuts overlay, then opens the tab on the key terminal
    // window, else the frontmost one; nothing without a terminal window.
    void showOverTerminalWindow(OmbryLibrary::LibraryTab tab);
    // Closes it if open; with restoreFocus the window's focused pane gets the keyboard back.
    void close(bool restoreFocus);
    // The file-or-folder chooser of path fields; the home folder as "~".
    std::optional<std::string> choosePath(const std::optional<std::string>& startingIn);

    // The open panel's view; null when closed.
    LibraryPanelView* panel() const { return panel_; }
    bool choosingPath() const { return choosingPath_; }

    // The panel's geometry inside a window of that size.
    static QRect placement(QSize window);

    // Replaceable for tests: putting text on a pane's prompt, the modal chooser (the chosen
    // path or none), the stored history and the saved-command store.
    std::function<void(PaneControls&, const std::string&)> insertAtPrompt;
    std::function<std::optional<std::string>(const std::optional<std::string>&)> runChooser;
    std::function<std::vector<OmbryLibrary::HistoryEntry>()> loadHistory;
    CommandStoreSource commandStore = noCommandStore();
    // The menu bar whose shortcuts the shortcuts tab lists (the application sets it while its
    // main menu lives; none: no shortcuts).
    std::function<const Menu*()> menuBar;
    // Hides the shortcuts overlay when it is shown (none: there is no overlay).
    std::function<void()> hideShortcutsOverlay;

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    OmbryLibrary::LibraryContext makeContext(TabControls* tab);
    void dismiss();
    void focusChanged(QWidget* old, QWidget* now);

    const OpenPanes& panes_;
    QPointer<LibraryPanelView> panel_;
    QPointer<QWidget> host_;
    QPointer<TabbedWindow> window_;
    WeakTab tab_;
    bool choosingPath_ = false;
};

}  // namespace Ombry
