/*
 * Drives a pane's menu, its rename dialog and its colour menu in a tab split into two panes, and
 * checks what reaches the pane's model, title bar, announcements and toast. The fixture builds the
 * tab afresh for each test. A test then either hands the rename function a callback that answers
 * the name question, or builds a menu, looks up an action by its text and triggers it. Menus are
 * built again after a change where their new titles or check marks matter.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "app/pane/PaneMenu.h"
#include "app/pane/PaneTitleBar.h"
#include "app/profile/AppDefaults.h"
#include "app/session/PaneEffects.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/BashPane.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/TestWorkspace.h"

using OmbryLibrary::LayoutAxis;
using TermMux::SplitDirection;

using namespace Ombry;

namespace {

// Widgets need a QApplication, so SetUp calls qtApp first, and the kind of pane and the title bar
// setting are in place before the tab opens.
struct PaneMenuTest : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::qtApp();
        Ombry::Testing::useBashPanes();
        // Without the layout tools: the panes are handed no effects.
        AppDefaults::shared().set("pane.titleBar", "auto");
        tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                   Ombry::Testing::testWorkspace(), {}, {800, 600});
        tab->show();
        a = tab->focused();
        // Splitting moves the focus to the new pane, so reading focused() before and after the
        // split tells the two apart: a is the left pane, b the one to its right.
        tab->splitFocusedPane(LayoutAxis::horizontal);
        b = tab->focused();
        a->setTitle("left");
        b->setTitle("right");
    }
    // The tab is held by a raw pointer and deleted here; a and b are only borrowed from it.
    void TearDown() override { delete tab; }
    // Searches depth first, comparing an action's own text before going into its submenu, and
    // returns the first exact match or null.
    static QAction* item(QMenu* menu, const QString& title) {
        for (QAction* action : menu->actions()) {
            if (action->text() == title) return action;
            if (action->menu())
                if (QAction* inner = item(action->menu(), title)) return inner;
        }
        return nullptr;
    }

    TabContentView* tab = nullptr;
    PaneView* a = nullptr;
    PaneView* b = nullptr;
};

}  // namespace

TEST_F(PaneMenuTest, RenameTrimsCutsAndAnnounces) {
    // The rows run on one pane in turn, so each starts from the name the row before left: blanks
    // clear "build" and the title "left" shows again, then 100 characters are cut to 80, in the
    // announcement too.
    const struct {
        QString typed;
        std::optional<std::string> customName;
        QString announced;
    } cases[] = {
        {QStringLiteral("  build \n"), "build", "Pane renamed build."},
        {QStringLiteral("   "), std::nullopt, "Pane renamed left."},
        {QString(100, QLatin1Char('n')), std::string(80, 'n'),
         "Pane renamed " + QString(80, QLatin1Char('n')) + "."},
    };
    for (const auto& c : cases) {
        // The callback's answer has two empty forms: a blank string clears the custom name, while
        // an empty optional means Cancel and changes nothing.
        PaneMenu::rename(a, [&](PaneView&) { return std::optional<QString>(c.typed); });
        EXPECT_EQ(a->model().customName, c.customName);
        EXPECT_EQ(a->lastAnnouncement(), c.announced);
        EXPECT_EQ(tab->chrome().titleBar(a)->nameText(), a->displayName());
    }
    // Cancel leaves the name.
    PaneMenu::rename(a, [](PaneView&) { return std::optional<QString>(); });
    EXPECT_EQ(a->model().customName, std::string(80, 'n'));
}

// Names that would show as blanks or turn the title around are refused where they are typed:
// the pane keeps its name and says why, with the hidden characters shown.
TEST_F(PaneMenuTest, RenameRefusesNamesThatDoNotShowAsThemselves) {
    PaneMenu::renamed(a, QStringLiteral("build"));
    // Only the hidden characters are escaped, as upper-case hex without leading zeros: U+034F
    // between two letters reads "a", then U+34F in brackets, then "b".
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {
        {"\u3164\u3164", "\u27E6U+3164\u27E7\u27E6U+3164\u27E7"},
        {"\u2800", "\u27E6U+2800\u27E7"},
        {"a\u034Fb", "a\u27E6U+34F\u27E7b"},
        {"\uFE0F", "\u27E6U+FE0F\u27E7"},
        {"\u115F", "\u27E6U+115F\u27E7"},
        {"prod\u202Edev", "prod\u27E6U+202E\u27E7dev"},
        {"\u2066web\u2069", "\u27E6U+2066\u27E7web\u27E6U+2069\u27E7"},
        {"two\u2028lines", "two\u27E6U+2028\u27E7lines"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const QString typed = QString::fromUtf8(c.typed);
        const auto refused = PaneMenu::nameProblem(typed);
        // The reason is dereferenced below, so a name that is wrongly accepted has to end the test
        // here.
        ASSERT_TRUE(refused);
        EXPECT_TRUE(refused->contains(QString::fromUtf8(c.shown))) << refused->toStdString();
        PaneMenu::rename(a, [&](PaneView&) { return std::optional<QString>(typed); });
        EXPECT_EQ(a->model().customName, std::string("build"));
        // The toast carries the very text nameProblem returns, so the check and the rename cannot
        // drift apart in what they say.
        EXPECT_EQ(a->toastText(), *refused);
        EXPECT_EQ(tab->chrome().titleBar(a)->nameText(), QStringLiteral("build"));
    }
    // An emoji with its selector and a joined family show as themselves.
    for (const char* typed : {"\u2764\uFE0F prod", "\U0001F468\u200D\U0001F469"}) {
        // U+FE0F is refused on its own above but accepted after the heart it modifies, and U+200D
        // is accepted between two emoji. The name is stored exactly as typed, with these
        // characters kept.
        EXPECT_FALSE(PaneMenu::nameProblem(QString::fromUtf8(typed)));
        PaneMenu::renamed(a, QString::fromUtf8(typed));
        EXPECT_EQ(a->model().customName, std::string(typed));
    }
}

// The refusal in the rename dialog is read whole: the dialog grows to hold every line of it,
// the escaped name included, and the name stays in the field to be mended.
TEST_F(PaneMenuTest, TheRenameDialogShowsTheWholeRefusal) {
    const QString typed = QString::fromUtf8("ab\u3164\u2800\u202Ecd");
    // Filled in while the dialog is open and checked once it has closed.
    struct Seen {
        bool refused = false;
        int labelHeight = 0;
        int neededHeight = 0;
        bool inside = false;
        QString field;
    } seen;
    // askForName blocks in the dialog's own event loop, so the callback has to be queued before
    // the call; it then runs inside that loop with the dialog as the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        auto* field = dialog->findChild<QLineEdit*>();
        field->setText(typed);
        for (QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons())
            if (button->text() == QStringLiteral("Rename")) button->click();
        // Lets the pending layout work run, so that the sizes read below are those the dialog has
        // after the refusal appeared.
        QApplication::processEvents();
        for (auto* label : dialog->findChildren<QLabel*>()) {
            if (!label->isVisible() || !label->text().contains(QStringLiteral("U+3164"))) continue;
            seen.refused = true;
            seen.labelHeight = label->height();
            // The height the wrapped text needs at the label's present width; a label lower than
            // this would cut off lines.
            seen.neededHeight = label->heightForWidth(label->width());
            // The label's rectangle is moved into the dialog's coordinates, which also catches a
            // label that is tall enough but reaches past the dialog's edge.
            seen.inside = dialog->rect().contains(
                QRect(label->mapTo(dialog, QPoint(0, 0)), label->size()));
        }
        seen.field = field->text();
        // Ends the dialog's event loop; askForName then returns no name, as for Cancel.
        dialog->reject();
    });
    EXPECT_EQ(PaneMenu::askForName(*a), std::nullopt);
    ASSERT_TRUE(seen.refused);
    EXPECT_GE(seen.labelHeight, seen.neededHeight);
    EXPECT_TRUE(seen.inside);
    EXPECT_EQ(seen.field, typed);
}

TEST_F(PaneMenuTest, ColourMenuChecksAndAnnounces) {
    std::unique_ptr<QMenu> colours(PaneMenu::colorMenu(a));
    item(colours.get(), "Green")->trigger();
    EXPECT_EQ(a->model().color, PaneColor::green);
    EXPECT_EQ(a->lastAnnouncement(), "left labelled green.");
    EXPECT_TRUE(tab->chrome().titleBar(a)->showsDot());
    colours.reset(PaneMenu::colorMenu(a));
    EXPECT_TRUE(item(colours.get(), "Green")->isChecked());
    EXPECT_FALSE(item(colours.get(), "None")->isChecked());
    item(colours.get(), "None")->trigger();
    // "None" is stored as the absence of a colour, not as a colour of its own.
    EXPECT_EQ(a->model().color, std::nullopt);
    EXPECT_EQ(a->lastAnnouncement(), "left colour removed.");
    EXPECT_FALSE(tab->chrome().titleBar(a)->showsDot());
}

// A pane closed while its rename dialog or its colour menu is open: its view lives on until the
// event loop deletes it, its workspace pane is gone, and neither the dialog's answer nor the menu
// touches it or another pane.
TEST_F(PaneMenuTest, AClosedPaneIsNeitherRenamedNorColoured) {
    // Built while b is still open, so its actions outlast the pane they were made for.
    std::unique_ptr<QMenu> colours(PaneMenu::colorMenu(b));
    // A QPointer turns null when its object is destroyed, so it can tell a view awaiting deletion
    // from one already gone.
    QPointer<PaneView> closed(b);
    // The pane is closed inside the question and a name is still returned, so rename receives a
    // valid answer for a pane that no longer has a model.
    PaneMenu::rename(b, [&](PaneView& pane) {
        tab->closePane(&pane);
        return std::optional<QString>(QStringLiteral("late"));
    });
    ASSERT_TRUE(closed);  // deleted later
    EXPECT_FALSE(closed->hasModel());
    EXPECT_EQ(tab->panes(), std::vector<PaneView*>{a});

    // Emitted by hand, so the rows are brought up to date without putting the menu on screen.
    Q_EMIT colours->aboutToShow();
    for (QAction* row : colours->actions()) {
        if (!row->isSeparator()) {
            EXPECT_FALSE(row->isEnabled()) << row->text().toStdString();
        }
    }
    item(colours.get(), "Green")->trigger();
    // With b closed, a is the one pane left that a stray colour or name could land on.
    EXPECT_EQ(a->model().color, std::nullopt);
    EXPECT_EQ(a->model().customName, std::nullopt);
}

TEST_F(PaneMenuTest, ItemsZoomCloseAndDisabledMoves) {
    std::unique_ptr<QMenu> menu(PaneMenu::menu(a));
    EXPECT_EQ(menu->title(), "left");
    // Moves wait for the layout tools; the only window lists no other tab.
    EXPECT_FALSE(item(menu.get(), "New Tab")->isEnabled());
    EXPECT_FALSE(item(menu.get(), "Swap Right")->isEnabled());
    EXPECT_FALSE(item(menu.get(), "No Other Tab")->isEnabled());
    // With the layout tools present, a swap towards the tab's edge stays disabled.
    int swaps = 0;
    auto effects = std::make_shared<PaneEffects>();
    effects->layoutActions.swap = [&](PaneView&, SplitDirection) { ++swaps; };
    // The effects are handed over before the menu is built again, since the first menu was made
    // without them.
    PaneEffects::handTo(*a, effects);
    menu.reset(PaneMenu::menu(a));
    EXPECT_FALSE(item(menu.get(), "Swap Left")->isEnabled());
    ASSERT_TRUE(item(menu.get(), "Swap Right")->isEnabled());
    item(menu.get(), "Swap Right")->trigger();
    EXPECT_EQ(swaps, 1);
    // The callback refers to the local counter, so it is dropped as soon as the count has been
    // checked.
    effects->layoutActions.swap = nullptr;

    item(menu.get(), "Zoom")->trigger();
    EXPECT_EQ(tab->zoomed(), a);
    // The same entry changes its text with the zoom state, so the menu has to be rebuilt to find
    // "Unzoom".
    menu.reset(PaneMenu::menu(a));
    EXPECT_NE(item(menu.get(), "Unzoom"), nullptr);
    item(menu.get(), "Unzoom")->trigger();
    EXPECT_EQ(tab->zoomed(), nullptr);
    item(menu.get(), "Close")->trigger();
    EXPECT_EQ(tab->panes(), std::vector<PaneView*>{b});
}
