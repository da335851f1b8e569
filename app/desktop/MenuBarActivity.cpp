// The activity lines, the tray item's refresh, its menu and the on/off toggle.
#include "app/desktop/MenuBarActivity.h"

#include <fmt/format.h>

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include "app/attention/PaneAttention.h"
#include "app/desktop/AgentHub.h"
#include "app/profile/AppDefaults.h"
#include "app/session/OpenPanes.h"
#include "app/widgets/LiteralTitle.h"

namespace Ombry {

// Shows in the tray what the panes are busy with, by recomputing the lines from the panes and the
// agent board on every refresh. The timer, start and toggle all lead to refresh, which creates,
// updates or removes the item to fit the lines; the menu computes its own when it opens. The
// shown_ fields keep the result of the last refresh. Switching off also stops the timer and
// empties the board.
MenuBarActivity::MenuBarActivity(AgentHub& agents) : agents_(agents) {}
MenuBarActivity::~MenuBarActivity() = default;

bool MenuBarActivity::enabled() {
    return AppDefaults::shared().boolean(enabledKey) == true;
}

std::vector<MenuBarActivity::Line> MenuBarActivity::lines(Clock::time_point now) const {
    return lines(agents_.attention().openPanes().all(), now);
}

std::vector<MenuBarActivity::Line> MenuBarActivity::lines(const std::vector<PaneControls*>& panes,
                                                          Clock::time_point now) const {
    std::vector<Line> urgent, other;
    const AgentHub& hub = agents_;
    for (PaneControls* pane : panes) {
        TermMux::PaneSession& session = pane->session();
        // These panes give no line at all, not even for a long command, so nothing about them
        // reaches the tray.
        if (pane->isPrivate() || session.isEditorPane() || session.remote()) continue;
        const std::string id = PaneAttention::paneID(*pane);
        if (const auto agent = hub.agentKind(*pane)) {
            const auto status = hub.board().status(id);
            // A status counts only if it belongs to the agent running now. One left by another
            // agent in the same pane is ignored, and the pane reads as working until its own first
            // event.
            const AgentState state =
                status && status->agent == *agent ? status->state : AgentState::working;
            Line line{std::string(agentName(*agent)) + ": " + agentStateText(state), id,
                      agentStateNeedsAttention(state)};
            (line.attention ? urgent : other).push_back(std::move(line));
            // A pane with an agent gives just its agent line, never a second one for the long
            // command that the agent also is.
            continue;
        }
        const auto last = session.lastCommand();
        if (!last || last->finished) continue;
        const double age = std::chrono::duration<double>(now - last->started).count();
        // Written as a negated comparison, it also skips the negative age of a start time that
        // lies ahead of now.
        if (!(age >= longCommandSeconds)) continue;
        const auto seconds = std::int64_t(age);
        // The age is cut to whole seconds and the seconds padded: 125.9 gives "2:05". Minutes are
        // not turned into hours, so 3,725 seconds read "62:05".
        other.push_back(
            {fmt::format("Command running · {}:{:02}", seconds / 60, seconds % 60), id, false});
    }
    // Lines that need attention go first, each group keeping the order of the panes. The title
    // relies on this, as it spells out only the first line.
    urgent.insert(urgent.end(), std::make_move_iterator(other.begin()),
                  std::make_move_iterator(other.end()));
    return urgent;
}

QString MenuBarActivity::title(const std::vector<Line>& lines) {
    if (lines.empty()) return {};
    QString text = QStringLiteral(" ") + QString::fromStdString(lines.front().title);
    // The number counts the lines not spelled out: three lines show the first one and " +2".
    if (lines.size() >= 2) text += QStringLiteral(" +%1").arg(lines.size() - 1);
    return text;
}

QString MenuBarActivity::accessibilityText(const std::vector<Line>& lines) {
    QStringList titles;
    for (const auto& line : lines) titles << QString::fromStdString(line.title);
    return QStringLiteral("Ombry: ") + titles.join(QStringLiteral(", "));
}

void MenuBarActivity::start() {
    // An existing timer is kept, so calling start again adds no second one. The refresh below runs
    // even when the item is off, which then removes it.
    if (enabled() && !timer_) {
        timer_ = new QTimer(this);
        timer_->setInterval(refreshInterval);
        timer_->setTimerType(Qt::CoarseTimer);
        connect(timer_, &QTimer::timeout, this, &MenuBarActivity::refresh);
        timer_->start();
    }
    refresh();
}

bool MenuBarActivity::isTimerRunning() const {
    return timer_ && timer_->isActive();
}

void MenuBarActivity::refresh() {
    shown_ = enabled() ? lines(Clock::now()) : std::vector<Line>{};
    if (shown_.empty()) {
        removeItem();
        return;
    }
    shownAttention_ =
        std::any_of(shown_.begin(), shown_.end(), [](const Line& line) { return line.attention; });
    shownTitle_ = title(shown_);
    shownAccessibility_ = accessibilityText(shown_);
    // No tray host on this desktop: no item, but the lines stay known.
    if (!item_ && QSystemTrayIcon::isSystemTrayAvailable()) {
        item_ = std::make_unique<QSystemTrayIcon>();
        menu_ = std::make_unique<QMenu>();
        connect(menu_.get(), &QMenu::aboutToShow, this, &MenuBarActivity::rebuildMenu);
        item_->setContextMenu(menu_.get());
        item_->show();
    }
    if (!item_) return;
    item_->setIcon(QIcon::fromTheme(shownAttention_ ? QStringLiteral("dialog-warning")
                                                    : QStringLiteral("utilities-terminal")));
    // The tray has no title: the title text is its tooltip.
    item_->setToolTip(shownTitle_);
}

void MenuBarActivity::removeItem() {
    shownTitle_.clear();
    shownAccessibility_.clear();
    shownAttention_ = false;
    // The menu may be open right now: both go once the event loop is back.
    if (item_) item_.release()->deleteLater();
    if (menu_) menu_.release()->deleteLater();
}

void MenuBarActivity::rebuildMenu() {
    if (!menu_) menu_ = std::make_unique<QMenu>();
    menu_->clear();
    for (const auto& line : lines(Clock::now())) {
        // The handler needs its own copy of the identifier, since the line is gone by the time the
        // entry is chosen. It holds no pane pointer, so a pane closed meanwhile is just not found.
        const std::string pane = line.pane;
        menu_->addAction(literalTitle(QString::fromStdString(line.title)), this,
                         [this, pane] { agents_.focus(pane); });
    }
    menu_->addSeparator();
    menu_->addAction(QString::fromLatin1(hideTitle), this, &MenuBarActivity::toggle);
}

void MenuBarActivity::toggle() {
    const bool on = !enabled();
    // The setting is stored before start or refresh runs, because both read it again to decide
    // what to show.
    AppDefaults::shared().set(enabledKey, on);
    if (on) {
        start();
        return;
    }
    if (timer_) {
        timer_->stop();
        timer_->deleteLater();
    }
    // An empty pointer makes the next start create a new timer; the old one is only awaiting
    // deletion.
    timer_ = nullptr;
    // Statuses gathered so far are dropped, so they do not come back as current when the item is
    // switched on again.
    agents_.clearBoard();
    refresh();
}

MenuItemState MenuBarActivity::validate(std::string_view action) {
    MenuItemState state;
    if (action == toggleAction) state.checked = enabled();
    return state;
}

void MenuBarActivity::perform(std::string_view action, int) {
    if (action == toggleAction) toggle();
}

}  // namespace Ombry
