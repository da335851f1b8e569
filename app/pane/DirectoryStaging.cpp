// Recording reported folders and staging cd commands from the directory history.
#include "app/pane/DirectoryStaging.h"

#include <unistd.h>

#include <QWidget>
#include <cstdlib>

#include "OmbryLibrary/remote/RemoteFileURL.h"
#include "TermView/view/TerminalSurfaceView.h"
#include "ai-core/base/UnicodeText.h"
#include "app/pane/PaneView.h"
#include "app/profile/AppDefaults.h"

namespace Ombry::DirectoryStaging {
namespace {

using OmbryLibrary::DirectoryHistory;

TermView::TerminalSurfaceView* terminalView(PaneView& pane) {
    return qobject_cast<TermView::TerminalSurfaceView*>(pane.surface());
}

// A string must not be constructed from a null pointer, so an unset HOME is replaced by an empty
// string.
std::string homeFolder() {
    const char* home = std::getenv("HOME");
    return home ? home : "";
}

// Compares with the focus widget of the pane's own window, not of the whole application. A pane
// that is itself the top-level window never counts.
bool isFirstResponder(PaneView& pane) {
    const QWidget* window = pane.window();
    return window && window != &pane && window->focusWidget() == pane.surface();
}

// The shell waits at its own empty prompt with echo on and nothing composed.
bool mayStage(PaneView& pane) {
    auto* terminal = pane.surfaceSession();
    auto* view = terminalView(pane);
    if (!terminal || !view || !isFirstResponder(pane) || !recordingAllowed(pane)) return false;
    if (!pane.isAtEmptyLocalPrompt()) return false;
    // The state has three values: hidden, visible and unknown. Only a definite "not hidden"
    // passes, so an unknown state refuses.
    if (terminal->isInputHidden() != std::optional<bool>(false)) return false;
    // The view is asked to admit input last, after every other condition holds.
    return !view->hasComposition() && view->admitUserInput();
}

}  // namespace

// Also gates staging through mayStage, so a private or remote pane neither records folders nor
// accepts staged ones. An unset secureKeyboardEntry counts as off.
bool recordingAllowed(PaneView& pane) {
    return !pane.session().remote() && pane.session().isShellIntegrated() && !pane.isPrivate() &&
           !AppDefaults::shared().boolean("secureKeyboardEntry").value_or(false);
}

std::optional<std::string> localHostName() {
    char name[hostNameBytes] = {};
    // gethostname need not terminate a name it truncates. The zeroed buffer and the byte held back
    // guarantee a terminator.
    if (::gethostname(name, sizeof name - 1) != 0) return std::nullopt;
    return std::string(name);
}

bool namesAnotherMachine(std::string_view report, const std::optional<std::string>& hostName) {
    const auto url = OmbryLibrary::RemoteFileURL::parse(report);
    if (!url || (url->scheme != "file" && url->scheme != "kitty-shell-cwd") || !url->host)
        return false;
    const std::string host = VarekAICore::lowercased(*url->host);
    if (host.empty() || host == "localhost") return false;
    if (!hostName) return true;
    const std::string local = VarekAICore::lowercased(*hostName);
    // Accepts the full name or the part before its first dot. With a local name of "studio.lan",
    // reports from "studio.lan" and "studio" are this machine, while "studio.office" is another
    // one.
    return host != local && host != local.substr(0, local.find('.'));
}

// Reports are dropped while a program other than the shell owns the terminal or the alternate
// screen is up, so folders announced by such programs stay out of the history.
void observeWorkingDirectory(PaneView& pane, std::string_view report) {
    if (!recordingAllowed(pane) || !pane.session().shellOwnsTerminal()) return;
    auto* terminal = pane.surfaceSession();
    if (!terminal || terminal->isAlternateScreenActive()) return;
    if (namesAnotherMachine(report, localHostName())) return;
    const auto folder = TermSession::TerminalSurfaceSession::reportedDirectory(report);
    if (!folder) return;
    pane.model().directoryHistory.record(*folder, DirectoryHistory::Clock::now());
}

void stageStep(PaneView& pane, Direction direction) {
    const auto folder = pane.model().directoryHistory.destination(direction);
    if (!folder) {
        pane.beep();
        return;
    }
    // The step is registered only once the line was really inserted; a refused one leaves the
    // history untouched. It expires after stagedStepLifetime, because the user may never press
    // Return.
    if (stageCommand(pane, *folder))
        pane.model().directoryHistory.beginNavigation(
            direction, *folder, DirectoryHistory::Clock::now() + stagedStepLifetime);
}

void stageRecentFolder(PaneView& pane, const std::string& path) {
    // The path must equal a recent entry exactly, so a stale or invented choice beeps and is never
    // typed.
    for (const auto& recent :
         pane.model().directoryHistory.recent(DirectoryHistory::Clock::now(), recentFolderLimit))
        if (recent.path == path) {
            stageCommand(pane, path);
            return;
        }
    pane.beep();
}

std::string changeDirectoryLine(const std::string& folder) {
    // The "--" ends the options of cd, so a folder whose name starts with a dash is still taken as
    // a folder.
    return "cd -- " + TermSession::TerminalSurfaceSession::quotedPath(folder, homeFolder());
}

bool stageCommand(PaneView& pane, const std::string& folder) {
    auto* terminal = pane.surfaceSession();
    // mayStage has to come first: it proves that the terminal and the view exist, and both are
    // used below without another test.
    if (mayStage(pane) && terminal->insertCommand(changeDirectoryLine(folder))) {
        pane.feedExpander({TypedInput::Kind::other, {}});
        terminalView(pane)->requestRender();
        pane.showToast(QObject::tr(insertedToast));
        return true;
    }
    pane.showToast(QObject::tr(refusedToast));
    return false;
}

// Unlike stageCommand this also executes the line, and it does not ask recordingAllowed or require
// the pane to have the focus already.
bool runChangeDirectory(PaneView& pane, const std::string& folder) {
    auto* terminal = pane.surfaceSession();
    auto* view = terminalView(pane);
    const std::string line = changeDirectoryLine(folder);
    const auto typed = terminal ? terminal->promptCommandLine() : std::nullopt;
    // A command line that cannot be read counts as ready; one known to hold text refuses, since
    // the new line would be joined to it.
    const bool ready = terminal && view && pane.model().atPrompt && (!typed || typed->empty());
    // Tested before the focus moves, so a refusal changes nothing but the beep.
    if (!ready || !terminal->canInsertCommand(line)) {
        pane.beep();
        return false;
    }
    pane.focusSurface();
    // Return follows only a successful insertion; otherwise it would run whatever stands at the
    // prompt.
    if (!terminal->insertCommand(line)) {
        pane.beep();
        return false;
    }
    TermEngine::KeyInput enter;
    enter.key = TermEngine::TesseltKeyRaw::enter;
    terminal->send(enter);
    view->requestRender();
    return true;
}

}  // namespace Ombry::DirectoryStaging
