// The responder chain and the named targets.
#include "app/menu/MenuDispatcher.h"

#include <QApplication>
#include <QWidget>

#include "app/menu/WindowResponders.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabgroup/TabbedWindow.h"

namespace Ombry {

// Finds the responder that answers a menu item, then asks it for the item's state or has it
// perform the action. Both paths share one lookup, so a row's state and what its shortcut does
// rest on the same responder. Targets and chain action names must be registered first: hasHandler
// turns away an item with an unregistered name before any widget is asked.
MenuDispatcher::MenuDispatcher() : beep([] { QApplication::beep(); }) {}

MenuDispatcher& MenuDispatcher::shared() {
    static MenuDispatcher dispatcher;
    return dispatcher;
}

void MenuDispatcher::registerTarget(const std::string& name, ActionResponder* responder) {
    // The map holds a bare pointer, so a responder must be unregistered, by passing null under its
    // name, before it is destroyed. A second registration replaces the first.
    if (responder)
        targets_[name] = responder;
    else
        targets_.erase(name);
}

ActionResponder* MenuDispatcher::target(const std::string& name) const {
    const auto found = targets_.find(name);
    return found == targets_.end() ? nullptr : found->second;
}

void MenuDispatcher::setApplicationResponder(QObject* responder) {
    applicationResponder_ = responder;
}

void MenuDispatcher::registerChainActions(const std::set<std::string>& actions) {
    chainActions_.insert(actions.begin(), actions.end());
}

bool MenuDispatcher::hasHandler(const MenuItem& item) const {
    if (item.action.empty()) return false;
    if (item.target) return targets_.contains(*item.target);
    return chainActions_.contains(item.action);
}

namespace {

// The window a chain walk starts from, when it takes part in the chain.
WindowResponders* chainWindow(TabGroupWindow* context) {
    return context ? dynamic_cast<WindowResponders*>(context->selectedWindow()) : nullptr;
}

ActionResponder* answering(QObject* object, std::string_view action) {
    auto* responder = dynamic_cast<ActionResponder*>(object);
    return responder && responder->respondsTo(action) ? responder : nullptr;
}

}  // namespace

ActionResponder* MenuDispatcher::responder(const MenuItem& item, TabGroupWindow* context) const {
    if (!hasHandler(item)) return nullptr;
    if (item.target) return targets_.at(*item.target);
    WindowResponders* window = chainWindow(context);
    // Starts at the keyboard focus, whichever window has it; context only decides the next step.
    // The nearest widget that knows the action wins.
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget())
        if (auto* found = answering(widget, item.action)) return found;
    if (window)
        for (ActionResponder* responder : window->chainResponders())
            if (responder->respondsTo(item.action)) return responder;
    // The QPointer reads null once the application's responder is destroyed, and dynamic_cast
    // passes null through, so the walk then ends without an answer.
    if (auto* found = answering(applicationResponder_, item.action)) return found;
    return nullptr;
}

MenuItemState MenuDispatcher::validate(const MenuItem& item, TabGroupWindow* context) const {
    auto* found = responder(item, context);
    if (!found) {
        MenuItemState disabled;
        disabled.enabled = false;
        return disabled;
    }
    return found->validateItem(item.action, item.tag);
}

bool MenuDispatcher::send(const MenuItem& item, TabGroupWindow* context) const {
    auto* found = responder(item, context);
    // Nothing to act on (no terminal window, say): nothing happens.
    if (!found) return false;
    // Asks the responder already found: validate() would walk the chain again and could not tell a
    // missing responder, which stays silent, from an invalid action, which beeps.
    if (!found->validateItem(item.action, item.tag).enabled) {
        if (beep) beep();
        return false;
    }
    found->perform(item.action, item.tag);
    return true;
}

bool MenuDispatcher::send(const std::string& action, int tag, TabGroupWindow* context) const {
    MenuItem item;
    item.action = action;
    item.tag = tag;
    return send(item, context);
}

}  // namespace Ombry
