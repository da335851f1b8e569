// A named menu target made of plain functions, one per action name: how a feature that has no
// responder class of its own answers its menu items.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "app/menu/ActionResponder.h"

namespace Ombry {

class MenuTarget final : public ActionResponder {
  public:
    using Actions = std::map<std::string, std::function<void(int tag)>, std::less<>>;
    explicit MenuTarget(Actions actions) : actions_(std::move(actions)) {}

    bool respondsTo(std::string_view action) const override { return actions_.contains(action); }
    void perform(std::string_view action, int tag) override {
        if (const auto found = actions_.find(action); found != actions_.end()) found->second(tag);
    }

  private:
    Actions actions_;
};

}  // namespace Ombry
