/*
 * Checks how a pair of texts, a key combination and an action name, becomes a key binding. make()
 * gives either a complete binding or nothing, so the accepted cases look at the parsed fields and
 * the refused ones only at the empty result.
 */
#include "OmbryLibrary/config/ConfigurationKeyBinding.h"

#include <gtest/gtest.h>

using OmbryLibrary::ConfigurationKeyBinding;
using Action = ConfigurationKeyBinding::Action;
using Modifier = ConfigurationKeyBinding::Modifier;

TEST(ConfigurationKeyBindingTest, AcceptedEntries) {
    const auto binding = ConfigurationKeyBinding::make("cmd+d", "split.right");
    ASSERT_TRUE(binding);
    EXPECT_EQ(binding->action, Action::splitRight);
    EXPECT_EQ(binding->key, "d");
    EXPECT_EQ(binding->modifiers, std::set<Modifier>{Modifier::command});
    // Modifiers are kept as a set, so the order in which they are written makes no difference.
    EXPECT_EQ(ConfigurationKeyBinding::make("shift+cmd+d", "split.down"),
              ConfigurationKeyBinding::make("cmd+shift+d", "split.down"));
    const auto all = ConfigurationKeyBinding::make("cmd+shift+ctrl+opt+x", "pane.zoom");
    ASSERT_TRUE(all);
    EXPECT_EQ(all->modifiers.size(), 4u);
    // Each action must survive the way to its name and back, which also fails when two actions
    // share a name.
    for (auto action : ConfigurationKeyBinding::allActions())
        EXPECT_EQ(ConfigurationKeyBinding::actionFromRawValue(ConfigurationKeyBinding::rawValue(action)), action);
}

TEST(ConfigurationKeyBindingTest, RefusedEntries) {
    // A key needs more than shift alone, and must be one lowercase ASCII letter in these cases: D,
    // 1, left and é are refused. Modifiers must be spelt exactly and not repeated, with no blanks
    // or empty parts between the plus signs. The last three rows have a good combination, so there
    // it is the action name that is refused, letter case included.
    const std::pair<const char*, const char*> refused[] = {
        {"d", "split.right"},
        {"shift+d", "split.right"},
        {"cmd+D", "split.right"},
        {"cmd+1", "split.right"},
        {"cmd+shift+shift+d", "split.right"},
        {"cmd+ d", "split.right"},
        {"Cmd+d", "split.right"},
        {"command+d", "split.right"},
        {"cmd+left", "split.right"},
        {"cmd++", "split.right"},
        {"+cmd+d", "split.right"},
        {"cmd+d+", "split.right"},
        {"", "split.right"},
        {"cmd+é", "split.right"},
        {"cmd+shift+ctrl+opt+cmd+shift+ctrl+d", "split.right"},  // over 32 bytes
        {"cmd+d", "pane.focus.Left"},
        {"cmd+d", "zoom"},
        {"cmd+d", ""},
    };
    for (const auto& [keys, action] : refused)
        EXPECT_FALSE(ConfigurationKeyBinding::make(keys, action)) << keys << " " << action;
}
