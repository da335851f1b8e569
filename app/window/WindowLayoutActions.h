// The terminal window's layout commands that reach beyond one tab: a pane moved out of its tab
// into a new tab or a new window, the title-bar mode of every window, saving the current tab's
// layout and opening a saved layout by its Control-Option-Command digit. Failures beep, show a
// toast on the pane and announce the same text. Main thread only.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "OmbryLibrary/layout/LayoutSpec.h"
#include "app/menu/ActionResponder.h"

class QWidget;

namespace Ombry {

struct PaneEffects;
class PaneView;
class TabContentView;
class TerminalWindow;

namespace WindowLayoutActions {

inline constexpr const char* aloneInTabText = "This pane is already alone in its tab";
inline constexpr const char* aloneInWindowText = "This pane is already alone in its window";
inline constexpr const char* editorSplitText = "An editor split stays with its command line";
// Followed by the saved layout shortcut's label ("Ctrl+Alt+Super+7").
inline constexpr const char* noLayoutText = "No layout on ";
// A window made for a moved pane: shares of the source tab's size, never below the minimums.
inline constexpr double newWindowWidthShare = 0.6;
inline constexpr double newWindowHeightShare = 0.8;
inline constexpr int newWindowMinimumWidth = 480;
inline constexpr int newWindowMinimumHeight = 320;
// How far right of and below the source window a new window opens without a given point.
inline constexpr int newWindowOffset = 40;

// The window actions answered here, and their menu state.
bool answers(std::string_view action);
std::set<std::string> actions();
MenuItemState validate(TerminalWindow& window, std::string_view action);
void perform(TerminalWindow& window, std::string_view action, int tag);

// The terminal window whose content is the tab; null when none.
TerminalWindow* windowOfTab(TabContentView* tab);
// The terminal window whose tab holds the pane; null when none holds it (a pane between tabs).
TerminalWindow* windowOfPane(const PaneView* pane);

// Fills every layout hook of the pane effects: moves to a new tab or window, swaps, moves to a
// tab.
void installPaneMenuActions(PaneEffects& effects);

// Moves the pane into a new tab beside host (null: the pane's window, else caller).
void movePaneToNewTab(PaneView* pane, TerminalWindow* host, TerminalWindow* caller = nullptr);
// Moves the pane into a new window whose top-left goes to the point (screen coordinates).
void movePaneToNewWindow(PaneView* pane, std::optional<QPoint> topLeft = std::nullopt);
// The size of a window made for a pane moved out of a tab of this size.
QSize newWindowSize(QSize tabSize);

// "auto", "always" or "never" from the window: the user default and the settings file, through
// the configuration of its tab's services, then the chrome of every window of its workspace.
void setTitleBarMode(TerminalWindow& window, const std::string& mode);

// "layouts" beside the settings file.
std::filesystem::path layoutsFolder();
// What a save of the window's tab starts from: named after the focused pane, opening in a new
// tab, every pane captured.
OmbryLibrary::LayoutSpec startingSpec(TabContentView& tab);
// Shows an error message over the parent; tests pass their own.
using ErrorAlert = std::function<void(QWidget* parent, const QString& text)>;
// A modal warning box, waited for.
void showErrorModally(QWidget* parent, const QString& text);
// The save sheet's completion: writes the layout (asking first, through the window's layout
// prompts, when its file holds a layout of another name), then a toast on the window's focused
// pane and an announcement; a failed write shows its error through the alert instead.
void writeSavedLayout(QPointer<TerminalWindow> window,
                      const std::optional<OmbryLibrary::LayoutSpec>& spec,
                      const ErrorAlert& alert = showErrorModally);
// The name of the other layout that saving this one would replace; none when the file is free
// or holds a layout of the same name.
std::optional<std::string> replacedLayoutName(const std::filesystem::path& folder,
                                              const OmbryLibrary::LayoutSpec& spec);
// Opens the layout with that digit from the window, or beeps with a toast when none has it.
void openSavedLayout(TerminalWindow& window, int shortcut);

// The save sheet on the window, starting from startingSpec; its Save writes the layout.
void presentSaveLayoutSheet(TerminalWindow& window);

}  // namespace WindowLayoutActions
}  // namespace Ombry
