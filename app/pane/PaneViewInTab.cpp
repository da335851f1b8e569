// What a pane asks of the tab that lays it out.
#include "app/pane/PaneView.h"
#include "app/tabs/TabContentView.h"

namespace Ombry {

bool PaneView::isInTab() const {
    return qobject_cast<TabContentView*>(parentWidget()) != nullptr;
}

bool PaneView::openEditorSplit(const std::string& path, const std::string& program,
                               std::function<void(std::int32_t status)> completion) {
    auto* tab = qobject_cast<TabContentView*>(parentWidget());
    return tab && tab->openEditorSplit(this, path, program, std::move(completion));
}

}  // namespace Ombry
