// The accessory on a terminal window's tab: host environment badge and attention dot.
#include <QTabBar>

#include "app/attention/AttentionServices.h"
#include "app/attention/PaneAttention.h"
#include "app/pane/PaneView.h"
#include "app/remote/PaneHostTint.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/window/TabAccessory.h"
#include "app/window/TerminalWindow.h"

namespace Ombry {
namespace {

using OmbryLibrary::HostEnvironment;

// The first production environment, else the first that is one at all.
std::optional<HostEnvironment> tabEnvironment(TabContentView& content) {
    std::optional<HostEnvironment> chosen;
    // The scan goes on past the first environment found, because a production one in a later pane
    // still wins. Panes with none, A and production B give B; without B they give A.
    for (PaneView* pane : content.panes()) {
        const HostEnvironment environment = hostEnvironment(*pane);
        if (environment.kind() == HostEnvironment::Kind::none) continue;
        if (environment.isProduction()) return environment;
        if (!chosen) chosen = environment;
    }
    return chosen;
}

std::optional<QColor> colourOf(const HostEnvironment& environment) {
    const auto rgb = environment.rgb();
    if (!rgb) return std::nullopt;
    // fromRgbF takes fractions, so each component is expected to lie between 0 and 1.
    return QColor::fromRgbF(float((*rgb)[0]), float((*rgb)[1]), float((*rgb)[2]));
}

}  // namespace

// Works the accessory out anew from the tab's panes and the attention state, then replaces the one
// on the tab. With no environment the badge and colour stay empty, yet attention can still mark
// the tab.
void TerminalWindow::refreshTabBadge() {
    std::optional<QString> badge;
    std::optional<QColor> colour;
    if (content_) {
        if (const auto environment = tabEnvironment(*content_)) {
            if (const auto text = environment->badge()) badge = QString::fromStdString(*text);
            colour = colourOf(*environment);
        }
    }
    // Without content or an attention service the tab counts as needing no attention.
    const auto* attention = content_ ? content_->services().attention() : nullptr;
    setTabAccessory(badge, colour, attention && attention->panes.windowNeedsAttention(this));
}

void TerminalWindow::setTabAccessory(const std::optional<QString>& badge,
                                     const std::optional<QColor>& color, bool needsAttention) {
    TabGroupWindow* group = tabGroup();
    if (!group) return;
    // The position in the group's window list doubles as the tab bar index, so the two must keep
    // the same order. A window the list lacks gives -1 and is left alone.
    const int index = int(group->windows().indexOf(this));
    if (index < 0) return;
    QTabBar* bar = group->tabBar();
    // Fetched before the replacement, since setTabButton only hides the previous widget and the
    // bar no longer returns it afterwards.
    QWidget* old = bar->tabButton(index, QTabBar::LeftSide);
    bar->setTabButton(index, QTabBar::LeftSide, TabAccessory::make(badge, color, needsAttention));
    // Deleted from the event loop rather than at once, so a refresh set off by the old widget's
    // own event does not destroy it while that event is running.
    if (old) old->deleteLater();
}

QWidget* TerminalWindow::tabAccessory() const {
    TabGroupWindow* group = tabGroup();
    if (!group) return nullptr;
    // The list holds non-const pointers, hence the cast; the window is only compared, not changed.
    const int index = int(group->windows().indexOf(const_cast<TerminalWindow*>(this)));
    return index < 0 ? nullptr : group->tabBar()->tabButton(index, QTabBar::LeftSide);
}

}  // namespace Ombry
