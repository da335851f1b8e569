#include <gtest/gtest.h>

#include <QLabel>
#include <QMenuBar>
#include <QRect>
#include <QScreen>
#include <QTabBar>
#include <QToolBar>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabgroup/TabbedWindow.h"
#include "app/tests/support/QtApp.h"

using namespace Ombry;

namespace {

// Records the close protocol's calls; can refuse to close.
class RecordingWindow final : public TabbedWindow {
  public:
    RecordingWindow(const QString& name, std::vector<std::string>* log,
                    TabGroupDressing dressing = {})
        : TabbedWindow(new QLabel(name), {960, 600}, std::move(dressing)), log_(log) {
        setTitle(name);
    }
    bool refuse = false;

  protected:
    bool shouldClose() override {
        log_->push_back("should " + title().toStdString());
        return !refuse;
    }
    void willClose() override { log_->push_back("will " + title().toStdString()); }

  private:
    std::vector<std::string>* log_;
};

struct TabGroupFixture : ::testing::Test {
    void SetUp() override { Ombry::Testing::qtApp(); }
    std::unique_ptr<RecordingWindow> make(const char* name) {
        return std::make_unique<RecordingWindow>(name, &log);
    }
    std::vector<std::string> log;
};

QStringList titles(const QList<TabbedWindow*>& windows) {
    QStringList out;
    for (auto* w : windows) out << w->title();
    return out;
}

}  // namespace

TEST_F(TabGroupFixture, TabsJoinAboveOrBelowAndFollowSelection) {
    auto a = make("A"), b = make("B"), c = make("C");
    EXPECT_EQ(a->tabGroup(), nullptr);
    EXPECT_EQ(titles(a->tabbedWindows()), QStringList{"A"});
    a->makeKeyAndOrderFront();
    ASSERT_NE(a->tabGroup(), nullptr);
    a->addTabbedWindow(b.get(), TabbedWindow::Order::above);
    a->addTabbedWindow(c.get(), TabbedWindow::Order::below);
    EXPECT_EQ(titles(a->tabbedWindows()), (QStringList{"C", "A", "B"}));
    EXPECT_EQ(b->tabGroup(), a->tabGroup());

    TabGroupWindow* group = a->tabGroup();
    EXPECT_EQ(group->selectedWindow(), a.get());
    EXPECT_EQ(group->windowTitle(), "A");
    b->makeKeyAndOrderFront();
    EXPECT_EQ(group->selectedWindow(), b.get());
    EXPECT_EQ(group->windowTitle(), "B");
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(a->isVisible());
    b->setTitle("B2");
    EXPECT_EQ(group->windowTitle(), "B2");
    EXPECT_EQ(group->tabBar()->tabText(2), "B2");
    EXPECT_TRUE(group->tabBar()->isVisible());

    // A tab moved to a new window leaves its group and gets one of its own.
    c->moveTabToNewWindow();
    EXPECT_NE(c->tabGroup(), group);
    EXPECT_EQ(titles(c->tabbedWindows()), QStringList{"C"});
    EXPECT_EQ(titles(a->tabbedWindows()), (QStringList{"A", "B2"}));
}

TEST_F(TabGroupFixture, CloseProtocolAndGroupEnd) {
    auto a = make("A"), b = make("B");
    a->makeKeyAndOrderFront();
    a->addTabbedWindow(b.get(), TabbedWindow::Order::above);
    QPointer<TabGroupWindow> group = a->tabGroup();
    int closedSignals = 0;
    QObject::connect(b.get(), &TabbedWindow::closed, [&] { ++closedSignals; });

    b->refuse = true;
    b->performClose();
    EXPECT_FALSE(b->isClosed());
    b->refuse = false;
    b->performClose();
    b->performClose();  // a closed window stays closed
    EXPECT_TRUE(b->isClosed());
    EXPECT_EQ(closedSignals, 1);
    EXPECT_EQ(b->tabGroup(), nullptr);
    EXPECT_EQ(titles(a->tabbedWindows()), QStringList{"A"});

    a->close();  // a plain close asks nothing
    EXPECT_EQ(log, (std::vector<std::string>{"should B", "should B", "will B", "will A"}));
    Ombry::Testing::spinUntil([&] { return group.isNull(); });
    EXPECT_TRUE(group.isNull());
}

TEST_F(TabGroupFixture, TheWindowCloseButtonClosesEveryTabThatAgrees) {
    auto a = make("A"), b = make("B");
    a->makeKeyAndOrderFront();
    a->addTabbedWindow(b.get(), TabbedWindow::Order::above);
    QPointer<TabGroupWindow> group = a->tabGroup();
    a->refuse = true;
    group->close();
    EXPECT_TRUE(b->isClosed());
    EXPECT_FALSE(a->isClosed());
    EXPECT_FALSE(group.isNull());
    a->refuse = false;
    group->close();
    EXPECT_TRUE(a->isClosed());
}

TEST_F(TabGroupFixture, LevelSheetAndMiniaturise) {
    auto a = make("A"), b = make("B");
    a->makeKeyAndOrderFront();
    a->addTabbedWindow(b.get(), TabbedWindow::Order::above);
    TabGroupWindow* group = a->tabGroup();
    a->setLevel(TabbedWindow::floatingLevel);
    EXPECT_TRUE(group->windowFlags() & Qt::WindowStaysOnTopHint);
    b->makeKeyAndOrderFront();  // the group follows its selected tab
    EXPECT_FALSE(group->windowFlags() & Qt::WindowStaysOnTopHint);

    auto* sheet = new QLabel("sheet");
    a->attachSheet(sheet);
    EXPECT_EQ(a->attachedSheet(), sheet);
    EXPECT_FALSE(sheet->isVisible());  // its tab is not selected
    a->makeKeyAndOrderFront();
    EXPECT_TRUE(sheet->isVisible());
    a->attachSheet(nullptr);
    delete sheet;

    a->miniaturize();
    EXPECT_TRUE(a->isMiniaturized());
    EXPECT_FALSE(a->isVisible());
    a->makeKeyAndOrderFront();
    EXPECT_FALSE(a->isMiniaturized());
}

// The key window is the selected tab of the group the desktop has active, whatever shows it.
TEST_F(TabGroupFixture, TheKeyWindowIsTheActiveGroupsSelectedTab) {
    auto a = make("A"), b = make("B"), c = make("C");
    a->makeKeyAndOrderFront();
    a->addTabbedWindow(b.get(), TabbedWindow::Order::above);
    c->makeKeyAndOrderFront();
    ASSERT_TRUE(
        Ombry::Testing::spinUntil([&] { return c->isKeyWindow(); }, std::chrono::seconds(2)));
    EXPECT_FALSE(a->isKeyWindow());
    a->makeKeyAndOrderFront();
    ASSERT_TRUE(
        Ombry::Testing::spinUntil([&] { return a->isKeyWindow(); }, std::chrono::seconds(2)));
    EXPECT_FALSE(b->isKeyWindow());  // in the active group, but not its selected tab
    EXPECT_FALSE(c->isKeyWindow());
}

// A group is dressed by the window that made it: the toolbar it fills and the one told of it. A
// window with no dressing of its own joins a dressed group as it is, and a group it makes for
// itself has no toolbar and tells nobody.
TEST_F(TabGroupFixture, EachGroupIsDressedByTheWindowThatMadeIt) {
    std::vector<TabGroupWindow*> told;
    TabGroupDressing dressing{
        [&told](TabGroupWindow* group) { told.push_back(group); },
        [](TabGroupWindow&, QToolBar& toolbar) { toolbar.addAction(QStringLiteral("Filled")); }};
    auto dressed = std::make_unique<RecordingWindow>("D", &log, dressing);
    auto plain = make("P"), other = make("O");
    auto toolbarOf = [](TabbedWindow& window) {
        return qobject_cast<QToolBar*>(
            window.tabGroup()->menuBar()->cornerWidget(Qt::TopRightCorner));
    };

    dressed->makeKeyAndOrderFront();
    ASSERT_EQ(told, std::vector<TabGroupWindow*>{dressed->tabGroup()});
    QToolBar* toolbar = toolbarOf(*dressed);
    ASSERT_NE(toolbar, nullptr);
    ASSERT_EQ(toolbar->actions().size(), 1);
    EXPECT_EQ(toolbar->actions().front()->text(), "Filled");

    dressed->addTabbedWindow(plain.get(), TabbedWindow::Order::above);
    dressed->addTabbedWindow(other.get(), TabbedWindow::Order::above);
    plain->moveTabToNewWindow();
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(toolbarOf(*plain), nullptr);

    dressed->moveTabToNewWindow();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told.back(), dressed->tabGroup());
    EXPECT_NE(dressed->tabGroup(), other->tabGroup());
    EXPECT_NE(toolbarOf(*dressed), nullptr);
}

// A window centred before it is shown is shown centred, its group placed before it is mapped
// (not moved after the window manager placed it); one centred once shown moves there.
TEST_F(TabGroupFixture, AWindowCentredBeforeItIsShownIsShownCentred) {
    // Across: the offscreen screen is lower than the window, which the platform may place
    // within it up and down.
    const auto centred = [](const TabbedWindow& window) {
        const QRect frame = window.tabGroup()->frameGeometry();
        return std::abs(frame.center().x() -
                        window.tabGroup()->screen()->availableGeometry().center().x()) <= 2;
    };
    auto early = make("early");
    early->center();
    ASSERT_EQ(early->tabGroup(), nullptr);
    early->makeKeyAndOrderFront();
    ASSERT_NE(early->tabGroup(), nullptr);
    EXPECT_TRUE(centred(*early)) << early->tabGroup()->frameGeometry().x() << ","
                                 << early->tabGroup()->frameGeometry().y();

    auto late = make("late");
    late->makeKeyAndOrderFront();
    late->tabGroup()->move(0, 0);
    ASSERT_FALSE(centred(*late));
    late->center();
    EXPECT_TRUE(centred(*late));
}
