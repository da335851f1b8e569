// The pane view's name, title information, accessibility label and empty-prompt test.
#include <QDir>

#include "TermView/view/TerminalSurfaceView.h"  // before any Qt header: the engine names a method emit
#include "app/menu/MenuModel.h"
#include "app/pane/PaneView.h"
#include "app/screenshot/PaneScreenshotMode.h"

namespace Ombry {
namespace {

QString trimmedSpacesAndTabs(const QString& text) {
    qsizetype start = 0, end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text[start])) ++start;
    while (end > start && blank(text[end - 1])) --end;
    return text.mid(start, end - start);
}

}  // namespace

QString PaneView::displayName() const {
    if (customName && !customName->isEmpty()) return *customName;
    const QString trimmed = trimmedSpacesAndTabs(title_);
    if (!trimmed.isEmpty() && trimmed != QStringLiteral("~")) return trimmed;
    if (const auto& remote = session().remote())
        return QString::fromStdString(remote->displayName());
    const auto directory = session().currentDirectory();
    if (!directory || directory->empty()) return QStringLiteral("Shell");
    const QString path = QString::fromStdString(*directory);
    if (QDir::cleanPath(path) == QDir::cleanPath(QDir::homePath())) return QStringLiteral("~");
    const QString last = QDir::cleanPath(path).section(QLatin1Char('/'), -1);
    return last.isEmpty() ? QStringLiteral("/") : last;
}

std::optional<std::string> PaneView::branchFor(const std::string& directory) {
    auto& cached = model().cachedGit;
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
        if (customName && !customName->isEmpty())
            info.name = PaneTitleInfo::shownText(*customName);
        else
            info.name = isPrivate() ? localizedTitle("Menu", "Private Session")
                                    : localizedTitle("TerminalReading", "Terminal");
    } else {
        info.name = PaneTitleInfo::shownText(displayName());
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
        info.status = PaneTitleInfo::Running{std::max<std::int64_t>(0, elapsed)};
    } else if (const auto last = session().lastCommand();
               last && last->finished && last->exitCode) {
        if (*last->exitCode == 0)
            info.status = PaneTitleInfo::Succeeded{};
        else
            info.status = PaneTitleInfo::Failed{*last->exitCode};
    }
    info.color = paneColor;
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
    const auto line = terminal->promptCommandLine();
    return line && line->empty();
}

}  // namespace Ombry
