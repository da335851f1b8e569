// The flagged panes, the badge and tab dot, the pane lookup and the command-line pane actions.
#include "app/attention/PaneAttention.h"

#include <QApplication>
#include <QGuiApplication>
#include <algorithm>

#include "app/attention/DockProgress.h"
#include "app/pane/PaneView.h"
#include "app/session/OmbrySession.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/window/TerminalWindow.h"
#include "app/window/WindowLayoutActions.h"

namespace Ombry {
namespace {

std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

}  // namespace

PaneAttention::PaneAttention(DockProgress& progress)
    : badgeSink_([&progress](int count) { progress.setAttentionCount(count); }) {}

void PaneAttention::flag(PaneView* pane) {
    if (!pane || isAttended(pane)) return;
    flagged_[pane] = pane;
    updateBadge(pane);
}

void PaneAttention::clear(PaneView* pane) {
    if (flagged_.erase(pane)) updateBadge(pane);
}

bool PaneAttention::isFlagged(const PaneView* pane) const {
    const auto found = flagged_.find(pane);
    return found != flagged_.end() && found->second;
}

int PaneAttention::count() {
    prune();
    return int(flagged_.size());
}

void PaneAttention::prune() {
    std::erase_if(flagged_, [](const auto& entry) { return !entry.second; });
}

bool PaneAttention::isAttended(const PaneView* pane) {
    if (!pane || QGuiApplication::applicationState() != Qt::ApplicationActive) return false;
    auto* tab = tabOf(pane);
    return tab && tab->isKeyWindow() && pane->surfaceHasFocus() && pane->isVisible();
}

void PaneAttention::updateBadge(PaneView* pane) {
    prune();
    if (auto* window = windowOf(pane)) refreshTabDot(window);
    if (badgeSink_) badgeSink_(int(flagged_.size()));
}

bool PaneAttention::windowNeedsAttention(const TerminalWindow* window) const {
    if (!window || !window->content()) return false;
    TabContentView* tab = window->content();
    for (PaneView* pane : tab->panes())
        if (isFlagged(pane) && (pane != tab->focused() || !window->isKeyWindow())) return true;
    return false;
}

void PaneAttention::refreshTabDot(TerminalWindow* window) {
    window->refreshTabBadge();
}

std::vector<PaneView*> PaneAttention::allPanes() {
    std::vector<PaneView*> panes;
    for (TerminalWindow* window : TerminalWindow::allTerminalWindows()) {
        if (!window->content()) continue;
        for (PaneView* pane : window->content()->panes()) panes.push_back(pane);
    }
    return panes;
}

std::string PaneAttention::paneID(const PaneView& pane) {
    if (const auto* session = dynamic_cast<const OmbrySession*>(&pane.session()))
        return session->paneID();
    return {};
}

PaneView* PaneAttention::pane(const std::string& identifier) {
    const std::string wanted = lowercase(identifier);
    for (PaneView* candidate : allPanes())
        if (paneID(*candidate) == wanted) return candidate;
    return nullptr;
}

TabContentView* PaneAttention::tabOf(const PaneView* pane) {
    return pane ? qobject_cast<TabContentView*>(pane->parentWidget()) : nullptr;
}

TerminalWindow* PaneAttention::windowOf(const PaneView* pane) {
    return WindowLayoutActions::windowOfPane(pane);
}

void PaneAttention::focus(PaneView* pane) {
    TerminalWindow* window = windowOf(pane);
    if (!window) return;
    window->makeKeyAndOrderFront();
    if (auto* group = window->tabGroup()) group->activateWindow();
    tabOf(pane)->focus(pane, true);
    clear(pane);
}

void PaneAttention::perform(const Request& request, const Reply& reply) {
    const std::string identifier = request.pane.value_or("");
    PaneView* found = pane(identifier);
    if (!found) {
        reply(Response::refused, std::string(noPaneMessage) + identifier);
        return;
    }
    if (request.action == "focus") {
        focus(found);
    } else if (request.action == "attention") {
        if (!isAttended(found)) {
            flagged_[found] = found;
            updateBadge(found);
        }
    } else if (request.action == "attention-clear") {
        clear(found);
    } else {
        reply(Response::refused, std::string(unknownActionMessage));
        return;
    }
    reply(Response::opened, std::nullopt);
}

}  // namespace Ombry
