// A recorded rearrangement of a tab by a layout template: the model spawns the panes it lacks.
#include <QApplication>

#include "app/tabs/TabContentView.h"
#include "app/tabs/TabRearranger.h"

namespace Ombry {

using OmbryLibrary::LayoutTemplate;

void TabRearranger::applyTemplate(LayoutTemplate layoutTemplate) {
    auto& model = tab_.model();
    const auto before = model.tree().panes();
    PaneView* remembered = tab_.focused();
    try {
        (void)model.applyTemplate(layoutTemplate, tab_.bounds());
    } catch (const std::exception&) {
        // A pane that could not be made or shown leaves the tab exactly as it was; else a
        // program could not start, which is the caller's error.
        if (model.tree().panes() != before) throw;
        QApplication::beep();
        return;
    }
    const std::string_view title = OmbryLibrary::layoutTemplateTitle(layoutTemplate);
    const QString summary = QString::fromUtf8(title.data(), qsizetype(title.size())) +
                            QStringLiteral(" layout. ") + QString::number(tab_.panes().size()) +
                            QStringLiteral(" panes.");
    tab_.layoutChanges().recorded(true, summary);
    tab_.focus(remembered, true);
}

}  // namespace Ombry
