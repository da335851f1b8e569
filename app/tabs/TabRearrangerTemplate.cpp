// A recorded rearrangement of a tab by a layout template: the model spawns the panes it lacks.
#include <QApplication>

#include "TermMux/workspace/TabModel.h"
#include "app/pane/PaneTab.h"
#include "app/pane/PaneView.h"
#include "app/tabs/TabLayoutChanges.h"
#include "app/tabs/TabPaneViews.h"
#include "app/tabs/TabRearranger.h"

namespace Ombry {

using OmbryLibrary::LayoutTemplate;

void TabRearranger::applyTemplate(LayoutTemplate layoutTemplate) {
    TermMux::TabModel* model = panes_.model();
    if (!model) return;
    const auto before = model->tree().panes();
    PaneView* remembered = panes_.focused();
    try {
        (void)model->applyTemplate(layoutTemplate, panes_.bounds());
    } catch (const std::exception&) {
        // A pane that could not be made or shown leaves the tab exactly as it was; else a
        // program could not start, which is the caller's error.
        if (model->tree().panes() != before) throw;
        QApplication::beep();
        return;
    }
    const std::string_view title = OmbryLibrary::layoutTemplateTitle(layoutTemplate);
    const QString summary = QString::fromUtf8(title.data(), qsizetype(title.size())) +
                            QStringLiteral(" layout. ") + QString::number(panes_.panes().size()) +
                            QStringLiteral(" panes.");
    changes_.recorded(true, summary);
    if (PaneTab* tab = remembered ? PaneTab::of(*remembered) : nullptr)
        tab->focus(remembered, true);
}

}  // namespace Ombry
