// The pane view's name, title information, accessibility label and empty-prompt test.
#include <QDir>

#include "OmbryLibrary/safety/DisguisingCharacters.h"
#include "TermMux/workspace/PaneDisplayName.h"
#include "TermView/view/TerminalSurfaceView.h"
#include "app/menu/MenuModel.h"
#include "app/pane/PaneView.h"
#include "app/screenshot/PaneScreenshotMode.h"

namespace Ombry {

// Works out what a pane shows as its name, place and status. titleInfo gathers these, and
// accessibilityLabel builds on the same result. A private pane, or one in screenshot mode, loses
// its derived name, host and branch but keeps its status and color.
QString PaneView::displayName() const {
    return QString::fromStdString(
        TermMux::paneDisplayName(model(), title_.toStdString(), QDir::homePath().toStdString()));
}

std::optional<std::string> PaneView::branchFor(const std::string& directory) {
    auto& cached = model().cachedGit;
    // Only the directory is compared, so repeated calls for one directory reuse the stored answer,
    // and a new directory replaces it.
    if (!cached || cached->first != directory)
        cached.emplace(directory, gitBranches_->branch(directory));
    return cached->second;
}

PaneTitleInfo PaneView::titleInfo(Clock::time_point now) {
    PaneTitleInfo info;
    const bool screenshotMode = screenshot_->isOn();
    const bool isPrivateNow = isPrivate();
    info.redacted = isPrivateNow || screenshotMode;
    if (info.redacted) {
        // A given name survives redaction, with disguising characters escaped; otherwise a general
        // title stands in.
        if (const auto given = model().givenName())
            info.name = PaneTitleInfo::shownText(
                QString::fromStdString(OmbryLibrary::escapedDisguises(*given)));
        else
            info.name = isPrivate() ? localizedTitle("Menu", "Private Session")
                                    : localizedTitle("TerminalReading", "Terminal");
    } else {
        info.name = PaneTitleInfo::shownText(displayName());
        // A remote session shows its host and never reaches the branch lookup.
        if (const auto& remote = session().remote()) {
            info.host = PaneTitleInfo::shownText(QString::fromStdString(remote->displayName()));
        } else if (const auto directory = session().currentDirectory()) {
            if (const auto branch = branchFor(*directory))
                info.branch = PaneTitleInfo::shownText(QString::fromStdString(*branch));
        }
    }
    const auto& state = model();
    if (!state.atPrompt && state.commandStartedAt) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::seconds>(now - *state.commandStartedAt).count();
        // If the start lies 3 seconds after now, the difference of -3 is shown as 0.
        info.status = PaneTitleInfo::Running{std::max<std::int64_t>(0, elapsed)};
    } else if (const auto last = session().lastCommand();
               last && last->finished && last->exitCode) {
        if (*last->exitCode == 0)
            info.status = PaneTitleInfo::Succeeded{};
        else
            info.status = PaneTitleInfo::Failed{*last->exitCode};
    }
    info.color = state.color;
    return info;
}

QString PaneView::accessibilityLabel(const std::optional<QString>& position) {
    return titleInfo(Clock::now()).paneAccessibilityLabel(position, isPrivate());
}

bool PaneView::isAtEmptyLocalPrompt() const {
    if (session().remote() || !model().atPrompt) return false;
    auto* terminal = surfaceSession();
    if (!terminal || terminal->isAlternateScreenActive()) return false;
    if (!session().shellOwnsTerminal()) return false;
    // No value means the line could not be read, which counts as not empty.
    const auto line = terminal->promptCommandLine();
    return line && line->empty();
}

}  // namespace Ombry
