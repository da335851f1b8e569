/*
 * Drives MenuShortcutRemapper over whole bars from MainMenu::make. apply takes a list of bindings
 * and the reserved shortcuts, then either changes the menu items' key equivalents in place or
 * throws a Failure and leaves them as they were. The first test runs a table of lists, each on a
 * fresh bar that has already taken one good list. The second edits the bar before or after the
 * remapper is made and checks which actions can still be bound.
 */
#include <gtest/gtest.h>

#include "app/menu/MainMenu.h"
#include "app/menu/MenuShortcutRemapper.h"
#include "app/tests/support/QtApp.h"
#include "app/window/MainMenuController.h"

using namespace Ombry;
using Binding = OmbryLibrary::ConfigurationKeyBinding;
using Action = Binding::Action;
using Modifier = Binding::Modifier;

namespace {

constexpr std::uint32_t cmd = MenuModifier::command;
constexpr std::uint32_t shift = MenuModifier::shift;
constexpr std::uint32_t opt = MenuModifier::option;

Binding bind(Action action, std::string key, std::set<Modifier> modifiers) {
    return Binding{action, std::move(key), std::move(modifiers)};
}

// Reads the key equivalent the menu item has now, through the item kept in each originals() entry,
// so the result follows every apply.
std::map<Action, KeyEquivalent> shortcutsOf(const MenuShortcutRemapper& remapper) {
    std::map<Action, KeyEquivalent> out;
    for (const auto& [action, original] : remapper.originals())
        out[action] = original.item->keyEquivalent;
    return out;
}

// Written out by hand rather than read from a bar, so a changed default shows up as a failure.
// Full screen is the one entry without a modifier.
std::map<Action, KeyEquivalent> builtIn() {
    return {{Action::splitRight, {"d", cmd}},
            {Action::splitDown, {"d", shift | cmd}},
            {Action::focusLeft, {MenuKey::left, opt | cmd}},
            {Action::focusRight, {MenuKey::right, opt | cmd}},
            {Action::focusUp, {MenuKey::up, opt | cmd}},
            {Action::focusDown, {MenuKey::down, opt | cmd}},
            {Action::zoom, {MenuKey::returnKey, shift | cmd}},
            {Action::fullScreen, {MenuKey::f11, 0}}};
}

}  // namespace

// The remapper's edge cases over the real bar: what each list does, and the exact message of
// each refusal, which leaves every shortcut as the last good list set it.
TEST(MenuShortcutRemapperTest, EdgeCases) {
    Ombry::Testing::qtApp();
    // Uses the controller's own list, so the quick terminal and Ctrl+Alt+T rows also check that it
    // contains those two shortcuts.
    const auto& reserved = MainMenuController::reservedShortcuts();
    // A list is judged as a whole, after its moves. "D" with Command counts as Shift+Command+D,
    // which Split Down has by default, so alone it conflicts. When the same list moves Split Down
    // to "j", it is accepted, and the key is stored as "D" with Command, not rewritten to lower
    // case with Shift. Rows that are refused leave changes empty, because they are compared with
    // the state before the call.
    const struct {
        const char* name;
        std::vector<Binding> bindings;
        const char* message;                      // null: accepted
        std::map<Action, KeyEquivalent> changes;  // over the built-in shortcuts, when accepted
    } cases[] = {
        {"empty list", {}, nullptr, {}},
        {"built-in shortcut", {bind(Action::splitRight, "d", {Modifier::command})}, nullptr, {}},
        {"Shift collides with Split Down",
         {bind(Action::splitRight, "d", {Modifier::command, Modifier::shift})},
         "The shortcuts for split.down and split.right conflict.",
         {}},
        {"upper case is Shift",
         {bind(Action::splitRight, "D", {Modifier::command})},
         "The shortcuts for split.down and split.right conflict.",
         {}},
        {"upper case kept unchanged",
         {bind(Action::splitRight, "D", {Modifier::command}),
          bind(Action::splitDown, "j", {Modifier::command, Modifier::option})},
         nullptr,
         {{Action::splitRight, {"D", cmd}}, {Action::splitDown, {"j", opt | cmd}}}},
        {"quick terminal's reserved shortcut",
         {bind(Action::zoom, "t", {Modifier::control, Modifier::shift, Modifier::command})},
         "The shortcut for pane.zoom is already in use.",
         {}},
        {"Ctrl+Alt+T of the desktop",
         {bind(Action::zoom, "t", {Modifier::control, Modifier::command})},
         "The shortcut for pane.zoom is already in use.",
         {}},
        {"the find item",
         {bind(Action::splitRight, "f", {Modifier::command})},
         "The shortcut for split.right is already in use.",
         {}},
        {"a hidden saved-layout item",
         {bind(Action::focusLeft, "1", {Modifier::control, Modifier::option, Modifier::command})},
         "The shortcut for pane.focus.left is already in use.",
         {}},
        {"listed twice",
         {bind(Action::splitRight, "j", {Modifier::command}),
          bind(Action::splitRight, "j", {Modifier::command})},
         "Shortcut action split.right is listed twice.",
         {}},
        {"two actions on one shortcut",
         {bind(Action::focusUp, "j", {Modifier::command, Modifier::option}),
          bind(Action::focusDown, "j", {Modifier::command, Modifier::option})},
         "The shortcuts for pane.focus.down and pane.focus.up conflict.",
         {}},
        {"full screen on another key",
         {bind(Action::fullScreen, "j", {Modifier::command, Modifier::shift})},
         nullptr,
         {{Action::fullScreen, {"j", shift | cmd}}}},
        {"full screen on the find key",
         {bind(Action::fullScreen, "f", {Modifier::command})},
         "The shortcut for window.full_screen is already in use.",
         {}},
        {"empty key removes the shortcut",
         {bind(Action::zoom, "", {Modifier::command})},
         nullptr,
         {{Action::zoom, {"", cmd}}}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        auto bar = MainMenu::make(false);
        MenuShortcutRemapper remapper(bar);
        // A good list first, so a refusal must keep it rather than the built-in shortcuts.
        const std::vector<Binding> good = {
            bind(Action::focusUp, "k", {Modifier::command, Modifier::option})};
        // Moves focusUp to "k", which makes the state after this list differ from the built-in
        // one.
        remapper.apply(good, reserved);
        auto before = shortcutsOf(remapper);
        if (each.message) {
            try {
                remapper.apply(each.bindings, reserved);
                // Reached only when apply returns instead of throwing.
                ADD_FAILURE() << "accepted";
            } catch (const MenuShortcutRemapper::Failure& failure) {
                EXPECT_STREQ(failure.what(), each.message);
            }
            // before has focusUp on "k", so a refusal that fell back to the built-in shortcuts
            // would fail here.
            EXPECT_EQ(shortcutsOf(remapper), before);
        } else {
            remapper.apply(each.bindings, reserved);
            // Starts from the built-in shortcuts, without the "k" of the good list: each accepted
            // list replaces the previous one and is not added to it. The empty list therefore
            // restores every default.
            auto expected = builtIn();
            for (const auto& [action, equivalent] : each.changes) expected[action] = equivalent;
            EXPECT_EQ(shortcutsOf(remapper), expected);
        }
    }
}

TEST(MenuShortcutRemapperTest, UnavailableAndAmbiguousActions) {
    Ombry::Testing::qtApp();
    // An item with a shortcut of the system's own: the action cannot be bound.
    auto bar = MainMenu::make(false);
    auto splitRight = bar->findAction("splitRight:");
    // Has to be set before the remapper is made, since the next check expects the action to be
    // absent from originals() from the start.
    splitRight->userKeyEquivalent = "j";
    MenuShortcutRemapper remapper(bar);
    EXPECT_FALSE(remapper.originals().contains(Action::splitRight));
    try {
        // Nothing is reserved here, so a clash with a reserved shortcut can't be the cause of the
        // refusal.
        remapper.apply({bind(Action::splitRight, "j", {Modifier::command})}, {});
        ADD_FAILURE() << "accepted";
    } catch (const MenuShortcutRemapper::Failure& failure) {
        EXPECT_EQ(failure,
                  MenuShortcutRemapper::Failure(
                      MenuShortcutRemapper::FailureCase::unavailableAction, Action::splitRight));
        EXPECT_STREQ(failure.what(), "Shortcut action split.right is unavailable.");
    }
    // The refused binding must leave the item's own key equivalent alone.
    EXPECT_EQ(splitRight->keyEquivalent, (KeyEquivalent{"d", cmd}));

    // An item gone from the menu is no longer bound or changed.
    auto fresh = MainMenu::make(false);
    // Made while the zoom item is still in the bar. The item is erased afterwards, so apply has to
    // notice that the menu has changed since.
    MenuShortcutRemapper later(fresh);
    for (const auto& top : fresh->items)
        if (top->submenu)
            std::erase_if(top->submenu->items,
                          [](const auto& item) { return item->action == "toggleZoom:"; });
    EXPECT_THROW(later.apply({bind(Action::zoom, "j", {Modifier::command})}, {}),
                 MenuShortcutRemapper::Failure);
    // A missing item matters only when a binding names its action; an empty list still goes
    // through.
    EXPECT_NO_THROW(later.apply({}, {}));

    // Two items sending one action: no remapper.
    auto doubled = MainMenu::make(false);
    MenuItem again;
    again.action = "splitDown:";
    // Goes into the bar's last menu, Help, so the duplicate is found only by looking through the
    // whole bar.
    doubled->items.back()->submenu->add(again);
    try {
        // The constructor itself throws, with the same message that apply gives for an action it
        // can't bind.
        MenuShortcutRemapper refused(doubled);
        ADD_FAILURE() << "made";
    } catch (const MenuShortcutRemapper::Failure& failure) {
        EXPECT_STREQ(failure.what(), "Shortcut action split.down is unavailable.");
    }
    // An item with a target stands for no bindable action.
    MenuItem targeted;
    // This action is bindable on an item without a target, so the target alone rules it out.
    targeted.action = "splitRight:";
    targeted.target = "Somewhere";
    EXPECT_FALSE(MenuShortcutRemapper::bindableAction(targeted));
}
