/*
 * Builds the menu bar with MainMenu::make and checks its structure: menu order, shortcuts that
 * don't repeat, the item dropped when the argument is true, repeated installs of Remote and
 * Timeline, and the saved-layout items. The last test hands shortcutGroups a bar assembled by
 * hand, so its expected groups don't depend on the real menus. Each test makes its own bar, so
 * edits in one don't reach another, and calls qtApp() before touching menu code.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "app/menu/MainMenu.h"
#include "app/menu/MenuShortcutRemapper.h"
#include "app/menu/ShortcutGroups.h"
#include "app/menu/ShortcutsOverlay.h"
#include "app/tests/support/QtApp.h"

using namespace Ombry;

namespace {

// Keeps bar order. An item that holds a submenu is listed by the submenu's title, which may differ
// from the item's own.
QStringList topTitles(const Menu& bar) {
    QStringList titles;
    for (const auto& item : bar.items)
        titles << (item->submenu ? item->submenu->title : item->title);
    return titles;
}

// Returns shared ownership, so the submenu outlives a temporary bar, as in
// submenuTitled(*MainMenu::make(false), "Shell"). The result is null when no submenu has the
// title.
std::shared_ptr<Menu> submenuTitled(const Menu& bar, const QString& title) {
    for (const auto& item : bar.items)
        if (item->submenu && item->submenu->title == title) return item->submenu;
    return nullptr;
}

}  // namespace

TEST(MainMenuTest, MenusInOrderWithIdentifiers) {
    Ombry::Testing::qtApp();
    auto bar = MainMenu::make(false);
    EXPECT_EQ(topTitles(*bar), (QStringList{"Ombry", "Shell", "Edit", "View", "Pane", "Library",
                                            "Remote", "Window", "Help"}));
    ASSERT_TRUE(MainMenu::windowsMenu(*bar));
    EXPECT_EQ(MainMenu::windowsMenu(*bar)->title, "Window");
    // Index 6 counts from zero (Ombry is 0, Library 5), so a menu added before Remote shifts it.
    EXPECT_EQ(bar->items[6]->identifier, MainMenu::remoteIdentifier);
}

// The whole default bar: no Linux key combination twice, and the remapper accepts it.
TEST(MainMenuTest, DefaultBarHasNoCombinationTwiceAndTheRemapperAcceptsIt) {
    Ombry::Testing::qtApp();
    auto bar = MainMenu::make(false);
    std::map<QString, QString> owners;
    int shortcuts = 0;
    for (const auto& item : allItems(*bar)) {
        const auto keys = linuxKeySequence(item->keyEquivalent);
        // Items without a key would all share the empty text and be reported as duplicates of each
        // other.
        if (keys.isEmpty()) continue;
        ++shortcuts;
        const auto text = keys.toString(QKeySequence::PortableText);
        // emplace keeps the first owner when the text is taken, so at->second names the earlier
        // item in the failure message.
        const auto [at, inserted] = owners.emplace(text, item->title);
        EXPECT_TRUE(inserted) << text.toStdString() << ": " << item->title.toStdString() << " and "
                              << at->second.toStdString();
    }
    // Keeps the loop from passing merely because it met few or no shortcuts.
    EXPECT_GT(shortcuts, 70);
    MenuShortcutRemapper remapper(bar);
    EXPECT_EQ(remapper.originals().size(), 8u);
    EXPECT_FALSE(remapper.apply(
        {}, {{"t", MenuModifier::control | MenuModifier::shift | MenuModifier::command}}));
}

TEST(MainMenuTest, QuickTerminalShortcutItemLeftOutUnderTheQAProfile) {
    Ombry::Testing::qtApp();
    auto shell = submenuTitled(*MainMenu::make(false), "Shell");
    auto qaShell = submenuTitled(*MainMenu::make(true), "Shell");
    ASSERT_TRUE(shell && qaShell);
    // The sizes differ by exactly one, and the checks below show that the missing item is the one
    // aimed at the hot key.
    EXPECT_EQ(shell->items.size(), qaShell->items.size() + 1);
    auto hotKeyItem = [](const Menu& menu) {
        return std::any_of(menu.items.begin(), menu.items.end(), [](const auto& item) {
            // Comparing with a filled optional is false for an item without a target, so nothing
            // has to be dereferenced.
            return item->target == std::optional<std::string>("QuickTerminalHotKey");
        });
    };
    EXPECT_TRUE(hotKeyItem(*shell));
    EXPECT_FALSE(hotKeyItem(*qaShell));
}

TEST(MainMenuTest, RemoteAndTimelineInstallOnce) {
    Ombry::Testing::qtApp();
    auto bar = MainMenu::make(false);
    // The bar from make already has Remote, so this second install must add nothing.
    RemoteMenu::install(*bar, MainMenu::windowsMenu(*bar));
    EXPECT_EQ(topTitles(*bar).count("Remote"), 1);

    // A Window menu that is not in the bar: Remote goes last.
    Menu other;
    // One blank item is needed to tell "last" from "first".
    other.add(MenuItem{});
    RemoteMenu::install(other, std::make_shared<Menu>());
    EXPECT_EQ(other.items.back()->identifier, MainMenu::remoteIdentifier);

    auto library = submenuTitled(*bar, "Library");
    ASSERT_TRUE(library);
    auto history = std::find_if(library->items.begin(), library->items.end(),
                                [](const auto& item) { return item->action == "showHistory:"; });
    // Must stop here when nothing matched, because std::next and the dereference below need a real
    // element.
    ASSERT_NE(history, library->items.end());
    EXPECT_EQ((*std::next(history))->action, "showTimeline:");
    const auto count = library->items.size();
    TimelineMenu::install(*library);
    EXPECT_EQ(library->items.size(), count);

    Menu withoutHistory;
    // With no showHistory: item to follow, the timeline item is expected at the end.
    MenuItem first;
    first.action = "show:";
    withoutHistory.add(first);
    TimelineMenu::install(withoutHistory);
    EXPECT_EQ(withoutHistory.items.back()->action, "showTimeline:");
}

TEST(MainMenuTest, SavedLayoutItemsAreHiddenWithTagsAndKeys) {
    Ombry::Testing::qtApp();
    auto pane = submenuTitled(*MainMenu::make(false), "Pane");
    int found = 0;
    for (const auto& item : pane->items)
        if (item->action == "openSavedLayout:") {
            ++found;
            EXPECT_TRUE(item->hidden);
            // The tag supplies both key and title: tag 3 gives key "3" and "Open Saved Layout 3".
            EXPECT_EQ(item->keyEquivalent.key, std::to_string(item->tag));
            EXPECT_EQ(item->title, QStringLiteral("Open Saved Layout %1").arg(item->tag));
        }
    EXPECT_EQ(found, 9);
}

TEST(MainMenuTest, ShortcutGroupsSkipEmptyMenusAndTakeTheTopTitle) {
    Ombry::Testing::qtApp();
    Menu bar;
    // Holds three kinds of item that yield no entry: a separator, a hidden item with a key and a
    // visible item without one. Its group would be empty, so it is left out.
    auto quiet = std::make_shared<Menu>();
    quiet->title = "Quiet";
    quiet->addSeparator();
    MenuItem hidden;
    hidden.title = "Hidden";
    hidden.keyEquivalent = {"h", MenuModifier::command};
    hidden.hidden = true;
    quiet->add(hidden);
    MenuItem plain;
    plain.title = "No Key";
    quiet->add(plain);
    MenuItem quietTop;
    quietTop.submenu = quiet;
    bar.add(quietTop);

    // Has no title of its own, so the group must take "Top Title" from the bar item that holds it.
    auto untitled = std::make_shared<Menu>();
    MenuItem keyed;
    keyed.title = "Split Right";
    keyed.keyEquivalent = {"d", MenuModifier::command};
    untitled->add(keyed);
    auto deeper = std::make_shared<Menu>();
    deeper->add(keyed);
    MenuItem holder;
    holder.title = "Deeper";
    holder.submenu = deeper;
    untitled->add(holder);
    MenuItem untitledTop;
    untitledTop.title = "Top Title";
    untitledTop.submenu = untitled;
    bar.add(untitledTop);

    const auto groups = shortcutGroups(&bar);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].title, "Top Title");
    ASSERT_EQ(groups[0].entries.size(), 1u);  // the deeper submenu is not visited
    EXPECT_EQ(groups[0].entries[0].keys, "Ctrl+Shift+D");
    EXPECT_TRUE(shortcutGroups(nullptr).empty());

    // Equal by title and keys, whatever their ids.
    const auto again = shortcutGroups(&bar);
    // Each call gives its groups new ids, so equality can't rest on them.
    EXPECT_NE(again[0].id, groups[0].id);
    EXPECT_EQ(again, groups);
}
