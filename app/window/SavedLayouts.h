// Turns a saved layout into live panes and a live pane back into a pane description. Opening
// turns every pane description into what the pane runs first, then has the tab's model spawn the
// panes and start their shells: in a new tab beside the origin window, a new window, or in place
// of the origin tab's panes. A pane that cannot be made ends the panes already made, beeps and
// shows nothing. Start commands wait for a shell
// prompt on the primary screen, are refused when unsafe, and run only when they are one line
// with no paste risk. Main thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "OmbryLibrary/layout/LayoutSpec.h"
#include "OmbryLibrary/layout/PaneSpec.h"
#include "TermMux/workspace/TabModel.h"
#include "TermSession/session/CommandLog.h"
#include "app/layout/WindowLayoutFailure.h"
#include "app/window/LayoutPrompts.h"
#include "common/CaseFailure.h"

class QWidget;

namespace TermMux {
class Workspace;
}

namespace Ombry {

class PaneView;
class TabContentView;
class TabServices;
class TerminalWindow;
class TerminalWindowRegistry;

using OmbryLibrary::LayoutShape;
using OmbryLibrary::LayoutSpec;
using OmbryLibrary::PaneSpec;

namespace SavedLayouts {

// A pane the layout cannot build: a host pane whose host is no SSH destination.
enum class StagingFailureCase { invalidHost };
class StagingFailure final : public OmbryCommon::CaseFailure<StagingFailureCase> {
  public:
    explicit StagingFailure(Case failureCase) : CaseFailure(failureCase) {}
    const char* what() const noexcept override {
        return "The layout names a host that is not a valid SSH destination.";
    }
};

inline constexpr const char* productionProfile = "production";
inline constexpr const char* notInsertedToast = "Start command not inserted: no shell prompt";
inline constexpr const char* refusedToast = "Start command refused (unsafe text)";
inline constexpr const char* notRunToast = "Start command inserted, not run: review it first";
// Retries of a start command while no prompt is ready, and the wait between two.
inline constexpr int lastStartCommandAttempt = 49;
inline constexpr int startCommandRetryMilliseconds = 200;
// A running command longer than this is not captured into a layout file.
inline constexpr std::size_t longestCapturedCommand = 4096;

// Opens the layout; every failure is handled here, asking and beeping through the prompts, which
// a new window also gets. target: overrides the layout's openIn. windows: the registry a new
// window goes to; none: the origin's.
void open(const LayoutSpec& layout, TerminalWindow* origin,
          std::optional<LayoutSpec::OpenTarget> target = std::nullopt,
          TerminalWindowRegistry* windows = nullptr, const LayoutPrompts& prompts = {});

// What each leaf's pane runs (a host's ssh target; else a folder that still exists, or the default
// one), its name and colour; throws StagingFailure for a host that is no SSH destination, the
// remote connector's error, or TabContentView's noPaneBuilder when the services make no panes.
TermMux::TabModel::SpawnShape spawnSpecs(const TabServices& tabs,
                                         const OmbryLibrary::LayoutShape<PaneSpec>& shape);
TermMux::PaneSpawnSpec spawnSpec(const TabServices& tabs, const PaneSpec& spec);
// After confirmation through the question when some pane is busy, ends the tab's panes and shows
// new ones spawned from the specs; answers their views in leaf order, none when the user
// declined (the new panes ended). Throws as TabModel::restore() does.
std::vector<PaneView*> replaceContent(TabContentView& tab,
                                      const TermMux::TabModel::SpawnShape& specs,
                                      const LayoutPrompts::Question& question);
void insertStartCommand(const std::string& command, bool run, QPointer<PaneView> pane, int attempt);

// The hosts of the layout's production panes in leaf order (duplicates kept); empty: no
// question is asked.
std::vector<std::string> productionHosts(const LayoutSpec& layout);
// The production question's informative text.
QString productionQuestion(const LayoutSpec& layout, const std::vector<std::string>& hosts);
// The replacement question's informative text.
QString replaceQuestion(std::size_t paneCount, std::size_t busyCount);

PaneSpec capturePaneSpec(PaneView& pane);
// A pane description with a fresh id and nothing else: a local shell in the default folder.
PaneSpec blankPaneSpec();
// A closed tab's shape as fresh shells in a new tab above the anchor, the focused position
// focused; the tab goes to the anchor's registry once it joined the anchor's group. Throws when
// a pane cannot be made or the tab cannot join (WindowLayoutFailure), leaving nothing open.
void openClosedTab(const OmbryLibrary::LayoutShape<bool>& shape, int focusedPane,
                   TerminalWindow& anchor);

// Archived layouts, handed in by the session-archive actions as plain shapes (every leaf becomes
// a blank pane). Positions outside the shape or the tab list, and an empty tab list, fail with
// WindowLayoutFailure before anything is made. The tabs are the workspace's, made on the tab
// services; the windows go to the registry (none: nowhere).
// A tab as a window of its own, centred.
TerminalWindow* openTabLayoutWindow(const OmbryLibrary::LayoutShape<PaneSpec>& root,
                                    int focusedPane, TabServices& tabs,
                                    TermMux::Workspace& workspace, TerminalWindowRegistry* windows);
// A window of several tabs as one tab group in order, the selected tab in front; every window
// is made and grouped before any goes to the registry, and a failure leaves nothing open.
void openWindowLayout(const std::vector<OmbryLibrary::LayoutShape<PaneSpec>>& tabs, int selectedTab,
                      TabServices& services, TermMux::Workspace& workspace,
                      TerminalWindowRegistry* windows);
// Puts the windows into one tab group in this order and selects one; throws
// WindowLayoutFailure when the group does not hold exactly these windows in this order.
void groupWindows(const std::vector<TerminalWindow*>& windows, TerminalWindow* selecting);
// The entry's command while it runs, none once it finished.
std::optional<std::string> runningCommand(const TermSession::CommandLog::Entry& entry);
// Whether a running command may go into a layout file: not hidden by a leading space or tab,
// at most longestCapturedCommand bytes, no secret by the default rules.
bool isCapturable(const std::string& command);

}  // namespace SavedLayouts
}  // namespace Ombry
