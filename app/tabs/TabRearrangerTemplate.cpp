// A recorded rearrangement of a tab by a layout template, building the panes it lacks.
#include <algorithm>

#include "OmbryLibrary/layout/PaneReadingOrder.h"
#include "app/tabs/PaneInputWitness.h"
#include "app/tabs/TabContentView.h"
#include "app/tabs/TabRearranger.h"

using TermMux::SplitDirection;

namespace Ombry {

using OmbryLibrary::LayoutTemplate;

void TabRearranger::applyTemplate(LayoutTemplate layoutTemplate) {
    const auto current = tab_.panes();
    const int minimum = OmbryLibrary::layoutTemplateMinimumPaneCount(layoutTemplate);
    const int missing = std::max(0, minimum - int(current.size()));
    std::vector<PaneView*> made;
    for (int i = 0; i < missing; ++i) {
        PaneView* pane = tab_.paneViews().buildLike(tab_.focused());
        if (!pane) {  // buildLike beeped; the tab stays exactly as it was
            for (PaneView* unused : made) {
                unused->session().terminate();
                delete unused;
            }
            return;
        }
        made.push_back(pane);
    }
    const std::string_view title = OmbryLibrary::layoutTemplateTitle(layoutTemplate);
    const QString summary =
        QString::fromUtf8(title.data(), qsizetype(title.size())) + QStringLiteral(" layout. ") +
        QString::number(current.size() + made.size()) + QStringLiteral(" panes.");
    PaneView* remembered = tab_.focused();
    tab_.performLayoutChange(summary, made, [&](TabContentView& tab) {
        for (PaneView* pane : made) {
            // A fresh pane beside the last one: always placed.
            if (!tab.paneViews().placed(pane, tab.model_->insert(tab.paneViews().enter(pane),
                                                                 tab.model_->tree().panes().back(),
                                                                 SplitDirection::right)))
                continue;
            PaneInputWitness::watch(pane);
            tab.placeNewPane(pane);
            tab.refreshPaneChrome();
        }
        const auto frames = tab.paneFrames(tab.bounds(), 0);
        std::optional<std::size_t> focusedAt;
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (frames[i].first == remembered) focusedAt = i;
        const auto ordered = OmbryLibrary::paneReadingOrder(frames, focusedAt);
        const auto shape = OmbryLibrary::layoutTemplateShape(layoutTemplate, int(ordered.size()));
        tab.model_->tree().replaceRoot(shape.map([&](int slot) -> TermMux::WorkspacePane* {
            return &ordered[std::size_t(slot)]->model();
        }));
        // Started once the shape is final: each program starts at its pane's size.
        for (PaneView* pane : made) tab.wirePane(pane);
        return true;
    });
    tab_.focus(remembered, true);
}

}  // namespace Ombry
