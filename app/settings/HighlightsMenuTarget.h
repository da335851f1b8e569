// The target of the "Highlight Patterns" submenu over one set of highlight rules: a switch per
// preset and "Edit Highlight Rules…". Opening the submenu validates its items, which first
// re-reads the file when it changed, so the switches reflect it. Its owner registers it under
// AppHighlights::menuTargetName for no longer than both live.
#pragma once

#include "app/menu/ActionResponder.h"

namespace Ombry {

class AppHighlights;

class HighlightsMenuTarget final : public ActionResponder {
  public:
    explicit HighlightsMenuTarget(AppHighlights& highlights) : highlights_(highlights) {}

    bool respondsTo(std::string_view action) const override;
    MenuItemState validateItem(std::string_view action, int tag) override;
    void perform(std::string_view action, int tag) override;

  private:
    AppHighlights& highlights_;
};

}  // namespace Ombry
