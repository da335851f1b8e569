// Sends menu actions to whoever answers them. An item with a named target goes to that target;
// any other walks the responder chain by action name: the focused widget and its parents, the
// responders of the window the walk starts from (WindowResponders.h: a terminal window's focused
// pane, then the window), the application's responder (the delegate). Actions are checked when they
// run: one that is not valid now beeps. An item that nothing in this build can answer (no
// registered target, no responder type that knows the action) stays disabled.
#pragma once

#include <QPointer>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "app/menu/ActionResponder.h"
#include "app/menu/MenuModel.h"

namespace Ombry {

class TabGroupWindow;

class MenuDispatcher final {
  public:
    static MenuDispatcher& shared();

    // A named target; null removes it.
    void registerTarget(const std::string& name, ActionResponder* responder);
    // The responder registered under a name, or null.
    ActionResponder* target(const std::string& name) const;
    // The chain's last link: the application delegate registers itself, and the actions it
    // answers, when it launches. Held weakly: none once it is gone.
    void setApplicationResponder(QObject* responder);
    QObject* applicationResponder() const { return applicationResponder_; }
    // First-responder actions that some responder type of this build answers.
    void registerChainActions(const std::set<std::string>& actions);
    // Those registered so far; replaceable whole for tests.
    const std::set<std::string>& chainActions() const { return chainActions_; }
    void setChainActions(std::set<std::string> actions) { chainActions_ = std::move(actions); }

    // Whether anything in this build can answer the item.
    bool hasHandler(const MenuItem& item) const;
    // The responder for an item now; context: the window whose menu bar sent it, or that the
    // sender acts for (null: none, so no window's responders). Null when none answers.
    ActionResponder* responder(const MenuItem& item, TabGroupWindow* context) const;
    // The item's state now: disabled without a handler or a responder.
    MenuItemState validate(const MenuItem& item, TabGroupWindow* context) const;
    // Runs the item's action; beeps when it is not valid now. False when it did not run.
    bool send(const MenuItem& item, TabGroupWindow* context) const;
    // The same by action name, as the palette sends it (through the chain, no target).
    bool send(const std::string& action, int tag, TabGroupWindow* context = nullptr) const;

    // The system beep; replaceable for tests.
    std::function<void()> beep;

  private:
    MenuDispatcher();
    std::map<std::string, ActionResponder*> targets_;
    QPointer<QObject> applicationResponder_;
    std::set<std::string> chainActions_;
};

}  // namespace Ombry
