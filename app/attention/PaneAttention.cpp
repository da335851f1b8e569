// The flagged panes, the badge and tab dot, the pane lookup and the command-line pane actions.
#include "app/attention/PaneAttention.h"

#include <QGuiApplication>
#include <algorithm>

#include "app/attention/DockProgress.h"
#include "app/session/OmbrySession.h"
#include "app/session/OpenPanes.h"
#include "app/tabgroup/TabbedWindow.h"

namespace Ombry {
namespace {

// Keeps a map from flagged panes to guarded widget pointers and passes its size to a sink after
// each flag or clear that changes it. An entry whose widget was destroyed stays until prune()
// drops it, so count() and updateBadge() prune before reading the size. perform() resolves the
// identifier through pane(), acts on the pane found and replies exactly once on every path.
std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

}  // namespace

// The default sink holds the progress by reference, so the progress must outlive this object
// unless the sink is replaced.
PaneAttention::PaneAttention(DockProgress& progress, OpenPanes& panes)
    : panes_(panes),
      badgeSink_([&progress](int count) { progress.setAttentionCount(count); }) {}

void PaneAttention::flag(PaneControls* pane) {
    if (!pane || isAttended(pane)) return;
    // Flagging a pane again overwrites its entry, so a pane counts once. The key is only compared,
    // never dereferenced, and may therefore outlive its pane.
    flagged_[pane] = &pane->widget();
    updateBadge(pane);
}

void PaneAttention::clear(PaneControls* pane) {
    if (flagged_.erase(pane)) updateBadge(pane);
}

bool PaneAttention::isFlagged(const PaneControls* pane) const {
    const auto found = flagged_.find(pane);
    // The pointer is tested too, because the entry of a destroyed pane can remain here until the
    // next prune.
    return found != flagged_.end() && found->second;
}

int PaneAttention::count() {
    prune();
    return int(flagged_.size());
}

void PaneAttention::prune() {
    std::erase_if(flagged_, [](const auto& entry) { return !entry.second; });
}

bool PaneAttention::isAttended(PaneControls* pane) {
    if (!pane || !pane->isInTab() || QGuiApplication::applicationState() != Qt::ApplicationActive)
        return false;
    // The tab is the key window when it is shown in the active window; a shown pane's tab is.
    QWidget& widget = pane->widget();
    return widget.isActiveWindow() && pane->surfaceHasFocus() && widget.isVisible();
}

void PaneAttention::updateBadge(PaneControls* pane) {
    prune();
    if (pane) panes_.refreshTabBadge(*pane);
    if (badgeSink_) badgeSink_(int(flagged_.size()));
}

bool PaneAttention::windowNeedsAttention(const TabbedWindow* window) const {
    if (!window) return false;
    // In a window that is not key no pane is exempt, so even its current pane can raise the dot.
    const PaneControls* focused = window->isKeyWindow() ? panes_.focused() : nullptr;
    for (PaneControls* pane : panes_.all())
        if (panes_.windowOf(*pane) == window && isFlagged(pane) && pane != focused) return true;
    return false;
}

std::string PaneAttention::paneID(const PaneControls& pane) {
    if (const auto* session = dynamic_cast<const OmbrySession*>(&pane.session()))
        return session->paneID();
    return {};
}

PaneControls* PaneAttention::pane(const std::string& identifier) const {
    // Only the wanted text is lowered; the match relies on paneID() already giving lower case.
    const std::string wanted = lowercase(identifier);
    for (PaneControls* candidate : panes_.all())
        if (paneID(*candidate) == wanted) return candidate;
    return nullptr;
}

void PaneAttention::focus(PaneControls* pane) {
    if (!pane || !panes_.windowOf(*pane)) return;
    panes_.reveal(*pane);
    clear(pane);
}

void PaneAttention::perform(const Request& request, const Reply& reply) {
    const std::string identifier = request.pane.value_or("");
    PaneControls* found = pane(identifier);
    if (!found) {
        reply(Response::refused, std::string(noPaneMessage) + identifier);
        return;
    }
    if (request.action == "focus") {
        focus(found);
    } else if (request.action == "attention") {
        // An attended pane stays unflagged, yet the request still gets the opened reply.
        if (!isAttended(found)) {
            flagged_[found] = &found->widget();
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
