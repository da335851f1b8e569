// The application's side of a command handed over by another program as an "ombry://run?command="
// URL (from the session bus or the command line of the same user): the URLs are refused unless
// exactly one arrives and it validates; the focused pane must sit at an empty local prompt of an
// integrated shell; the command is shown in a review sheet whose Return cancels; only "Insert at
// Prompt" places it at the prompt, after every condition is checked again, and it is never run.
// Main thread only.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "OmbryLibrary/library/CommandHandoff.h"
#include "TermMux/workspace/SessionPrivacyState.h"
#include "app/library/PromptSheets.h"
#include "app/session/TabControls.h"
#include "app/session/TerminalMCPSecureState.h"
#include "app/session/WeakPane.h"

namespace Ombry {

class OpenPanes;
class TabbedWindow;

namespace CommandHandoffReview {

inline constexpr const char* table = "CommandHandoff";
struct Texts {
    static constexpr const char* oneAtATime = "Open one command handoff at a time";
    static constexpr const char* couldNotOpen = "Command handoff could not be opened";
    static constexpr const char* expectedForm =
        "Expected %@://run?command=<percent-encoded command>, with one command parameter.";
    static constexpr const char* selectPrompt = "Select an empty local shell prompt";
    static constexpr const char* focusPane = "Focus a local terminal pane and open the link again.";
    static constexpr const char* focusEmptyPrompt =
        "Focus a local terminal pane with an empty prompt and open the link again.";
    static constexpr const char* unavailable = "The original shell prompt is unavailable.";
    static constexpr const char* reviewMessage = "Insert a command from another application?";
    static constexpr const char* reviewInformation =
        "The command will be placed at this prompt. Press Return in the terminal when you are "
        "ready to run it.";
    static constexpr const char* commandLabel = "Command to insert";
    static constexpr const char* cancel = "Cancel";
    static constexpr const char* insert = "Insert at Prompt";
    static constexpr const char* close = "Close";
};

// Runs an alert modally, for when no key window can hold it as a sheet.
using ModalRunner = std::function<void(QMessageBox&)>;
// The desktop's: exec().
void execModal(QMessageBox& alert);

// The route of this build, from its bundle identifier; none: hand-offs are ignored.
std::optional<OmbryLibrary::CommandHandoff::Route> activeRoute();
// Whether a URI names either hand-off scheme (any letter case).
bool isHandoffURI(const QString& uri);
// The open-URL entry: false when no URI is a hand-off (the caller handles them); otherwise
// takes them all and answers true. The review goes to the open panes' key window, stamped with
// the secure keyboard entry state; an alert without a key window runs modally.
bool openURLs(const OpenPanes& panes, const TerminalMCPSecureState& secureState,
              const QStringList& uris, const ModalRunner& runModal = execModal);
// Where a validated command is reviewed: a sheet on the window (the key terminal window) when its
// focused pane has the keyboard focus and is ready, whose answer goes to finishHandoffReview with
// the stamps taken now; a toast on that pane when it is not; an alert without a terminal window;
// nothing while the window shows a sheet. The secure state must outlive the sheet.
void presentHandoffReview(const OpenPanes& panes, const TerminalMCPSecureState& secureState,
                          const std::string& command, TabbedWindow* window,
                          const ModalRunner& runModal = execModal);

// The pane may receive a handed-off command now: public session, secure keyboard entry off, not
// an editor pane, local, integrated shell, at an empty local prompt, input known not hidden, no
// input-method composition.
bool canReceiveCommandHandoff(PaneControls& pane);
// The tab's focused pane has its window's keyboard focus and may receive a command.
bool handoffPaneIsReady(TabControls& tab, PaneControls& pane);

// What the review must find unchanged after the sheet (a terminal window keeps its tab for life).
struct Snapshot {
    WeakPane pane;
    QPointer<TabbedWindow> window;
    WeakTab tab;
    std::uint64_t layoutRevision = 0;
    std::uint64_t focusRevision = 0;
    TermMux::SessionPrivacyStamp privacy;
    TerminalMCPSecureState::Stamp secure;
    std::string command;
};
Snapshot takeSnapshot(TabbedWindow& window, TabControls& tab, PaneControls& pane,
                      const TerminalMCPSecureState& secureState, const std::string& command);
// The review alert of a command (not yet shown).
PromptSheets::ReviewAlert makeHandoffReviewAlert(const std::string& command);
// After "Insert at Prompt": checks everything again (the secure stamp against the state now) and
// inserts without running; otherwise the toast "The original shell prompt is unavailable." on the
// pane. True when inserted.
bool finishHandoffReview(const Snapshot& snapshot, const TerminalMCPSecureState& secureState);
// An information alert: a sheet on the key window when it shows none, nothing when it shows
// one, run modally without a key window (null).
void showHandoffAlert(TabbedWindow* key, const QString& title,
                      const std::optional<QString>& message,
                      const ModalRunner& runModal = execModal);

}  // namespace CommandHandoffReview
}  // namespace Ombry
