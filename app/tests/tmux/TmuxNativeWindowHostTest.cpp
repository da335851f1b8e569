// The surface cache, the window host and the read-only pane view over stream sessions (which
// record what a view would send) and drawings of the test's own, offscreen.
#include "TermView/tests/support/ViewTestSupport.h"
// (keep)
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <map>

#include "app/tests/support/QtApp.h"
#include "app/tmux/TmuxNativeSurfaceCache.h"
#include "app/tmux/TmuxNativeWindowHost.h"
#include "app/tmux/TmuxReadOnlyPaneView.h"

namespace {

using Ombry::TmuxNativeSurfaceCache;
using Ombry::TmuxNativeWindowHost;
using Ombry::TmuxReadOnlyPaneView;
using OmbryLibrary::LayoutAxis;
using TermMux::TmuxNativeProjection;
using PaneID = TermMux::TmuxNativeProjection::PaneID;
using TabID = TermMux::TmuxNativeProjection::TabID;
using Shape = OmbryLibrary::LayoutShape<PaneID>;
using CacheCase = Ombry::TmuxNativeSurfaceCacheFailureCase;
using HostCase = Ombry::TmuxNativeWindowHostFailureCase;

// Only fills the template argument of TmuxNativeRuntime; the tests never draw with it.
struct FakeRenderer {};

// The cache exists from the start of each test, while the host is made by the tests that need one,
// after they have prepared the cache.
class TmuxNativeWindowHostTest : public ::testing::Test {
  protected:
    void SetUp() override { Ombry::Testing::qtApp(); }
    // The host goes before the cache whose views it shows. Views are deleted through deferred
    // events, which are delivered here while the streams behind their sessions still exist.
    void TearDown() override {
        host.reset();
        cache.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Pane and tab ids carry the fixture's attachment, so the same raw number under another
    // attachment is a different id.
    PaneID pane(std::uint32_t raw) const { return PaneID{attachment, raw}; }
    TabID tab(std::uint32_t raw) const { return TabID{attachment, raw}; }
    static Shape leaf(const PaneID& id) { return Shape::leaf(id); }

    // One projection whose tabs are given; every pane named gets a grid.
    TermMux::TmuxNativeProjection projection(std::vector<TermMux::TmuxNativeProjection::Tab> tabs,
                                             std::vector<PaneID> gridded = {}) const {
        // Grids follow orderedPaneIDs, not the visible layout, so a pane hidden by a zoom still
        // gets one.
        std::map<PaneID, TermMux::TmuxNativeProjection::GridSize> grids;
        for (const auto& t : tabs) {
            for (const auto& p : t.orderedPaneIDs)
                grids[p] = TermMux::TmuxNativeProjection::GridSize{80, 24};
        }
        for (const auto& p : gridded) grids[p] = TermMux::TmuxNativeProjection::GridSize{80, 24};
        // Read before tabs is moved into the projection. The list must hold at least one tab, as
        // front() has no meaning on an empty one.
        const TabID focused = tabs.front().id;
        return TermMux::TmuxNativeProjection(std::move(tabs), focused, std::move(grids));
    }
    // The ordered panes are the leaves of the visible layout, so this makes unzoomed tabs only.
    // Tests that hide a pane write the Tab out with a longer pane list.
    TermMux::TmuxNativeProjection::Tab window(std::uint32_t id, Shape visible,
                                              PaneID focused) const {
        return TermMux::TmuxNativeProjection::Tab{tab(id), visible, visible.leaves(), focused};
    }

    // The stream for a raw pane number is made at the first request and reused afterwards, so
    // preparing again finds the same session. Numbers in missing give null, which is how a test
    // plays a pane without a session.
    TmuxNativeSurfaceCache::SessionLookup sessions() {
        return [this](const PaneID& id) -> TmuxNativeSurfaceCache::Session {
            if (missing.contains(id.rawValue)) return nullptr;
            auto& stream = streams[id.rawValue];
            if (!stream) stream = std::make_unique<TermView::Testing::StreamHost>();
            return stream->session();
        };
    }
    void prepare(const TermMux::TmuxNativeProjection& p) { cache->prepare(p, sessions()); }

    // Everything sent by the views so far.
    std::string sent() {
        // Events are processed first, so that output still waiting in the queue is counted too.
        QCoreApplication::processEvents();
        std::string all;
        for (auto& [id, stream] : streams) all += stream->take();
        return all;
    }

    TermMux::TmuxNativeProjection::AttachmentID attachment = VarekAICore::UUID::random();
    std::map<std::uint32_t, std::unique_ptr<TermView::Testing::StreamHost>> streams;
    std::set<std::uint32_t> missing;
    // The initialiser reads attachment, which must therefore stay declared above this member. Each
    // view gets a drawing with a record of its own.
    std::shared_ptr<TmuxNativeSurfaceCache> cache = std::make_shared<TmuxNativeSurfaceCache>(
        attachment, [](const TmuxNativeSurfaceCache::Session& session) {
            return std::make_unique<TmuxReadOnlyPaneView>(
                session, std::make_unique<TermView::Testing::FakeDrawing>(
                             std::make_shared<TermView::Testing::FakeDrawing::Record>()));
        });
    std::unique_ptr<TmuxNativeWindowHost> host;
};

TEST_F(TmuxNativeWindowHostTest,
       TheCacheRefusesAnotherAttachmentAndAMissingSessionChangingNothing) {
    const auto first = projection({window(1, leaf(pane(1)), pane(1))});
    prepare(first);
    auto* view = cache->view(pane(1));
    ASSERT_NE(view, nullptr);

    // Only the tab ids are foreign here; the leaf is this attachment's own pane 1. The tab's
    // attachment alone must be enough for a refusal.
    TermMux::TmuxNativeProjection other(
        {TermMux::TmuxNativeProjection::Tab{
            TabID{VarekAICore::UUID::random(), 1}, leaf(pane(1)), {}, {}}},
        TabID{VarekAICore::UUID::random(), 1}, {});
    try {
        prepare(other);
        FAIL() << "another attachment's projection was prepared";
    } catch (const TmuxNativeSurfaceCache::Failure& failure) {
        EXPECT_EQ(failure.failureCase(), CacheCase::wrongAttachment);
    }
    // Now the projection is the accepted one and only the runtime belongs elsewhere.
    TermMux::TmuxNativeRuntime<FakeRenderer> foreignRuntime(VarekAICore::UUID::random());
    try {
        cache->prepare(first, foreignRuntime);
        FAIL() << "another attachment's runtime was used";
    } catch (const TmuxNativeSurfaceCache::Failure& failure) {
        EXPECT_EQ(failure.failureCase(), CacheCase::wrongAttachment);
    }

    // Pane 1 has a session and pane 3 has none, so a cache that worked pane by pane could stop
    // halfway through.
    missing.insert(3);
    const auto split = Shape::split(LayoutAxis::horizontal, 0.5, leaf(pane(1)), leaf(pane(3)));
    try {
        prepare(projection({window(1, split, pane(1))}));
        FAIL() << "a pane without a session got a view";
    } catch (const TmuxNativeSurfaceCache::Failure& failure) {
        EXPECT_EQ(failure.failureCase(), CacheCase::missingSurface);
    }
    // After three refusals the first preparation must still stand whole: the same view object for
    // pane 1, nothing for pane 3, and the old tabs.
    EXPECT_EQ(cache->view(pane(1)), view);
    EXPECT_EQ(cache->view(pane(3)), nullptr);
    EXPECT_EQ(cache->tabs(), first.tabs);
}

TEST_F(TmuxNativeWindowHostTest, AnEmptyRuntimeHasNoSessionForAVisiblePane) {
    // The attachment matches, so the refusal comes from the lookup of pane 1's session and not
    // from the attachment check.
    TermMux::TmuxNativeRuntime<FakeRenderer> runtime(attachment);
    try {
        cache->prepare(projection({window(1, leaf(pane(1)), pane(1))}), runtime);
        FAIL() << "a pane without a session got a view";
    } catch (const TmuxNativeSurfaceCache::Failure& failure) {
        EXPECT_EQ(failure.failureCase(), CacheCase::missingSurface);
    }
}

TEST_F(TmuxNativeWindowHostTest, APaneKeepsItsViewAcrossInstallationsAndADroppedPaneLosesIt) {
    const auto split = Shape::split(LayoutAxis::horizontal, 0.5, leaf(pane(1)), leaf(pane(2)));
    prepare(projection({window(1, split, pane(1))}));
    // A QPointer turns null when its object is destroyed, which lets the test tell a view that
    // left the cache from one that is really gone.
    QPointer<TmuxReadOnlyPaneView> kept = cache->view(pane(1));
    QPointer<TmuxReadOnlyPaneView> dropped = cache->view(pane(2));
    prepare(projection({window(1, leaf(pane(1)), pane(1))}));
    EXPECT_EQ(cache->view(pane(1)), kept.data());
    EXPECT_EQ(cache->view(pane(2)), nullptr);
    // The dropped view is deleted through a deferred event, so it is certain to be gone only after
    // this call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(kept);
    EXPECT_FALSE(dropped);
}

TEST_F(TmuxNativeWindowHostTest, AZoomShowsOnlyTheActivePaneAndKeepsTheOthersInTheCache) {
    const auto split = Shape::split(LayoutAxis::horizontal, 0.5, leaf(pane(1)), leaf(pane(2)));
    auto full = projection({window(1, split, pane(2))});
    prepare(full);
    host = std::make_unique<TmuxNativeWindowHost>(tab(1), cache);
    host->resize(400, 300);
    host->apply(full.tabs.front());
    EXPECT_EQ(host->visiblePaneIDs(), (std::vector{pane(1), pane(2)}));

    // Zoomed: the visible layout is the active pane alone; the hidden one keeps its grid.
    TermMux::TmuxNativeProjection::Tab zoomed{tab(1), leaf(pane(2)), {pane(1), pane(2)}, pane(2)};
    auto zoomedProjection = projection({zoomed});
    // The cache has to be prepared with the zoomed tab before the host applies it; a tab that
    // differs from the prepared one is refused as stale.
    prepare(zoomedProjection);
    host->apply(zoomed);
    EXPECT_EQ(host->visiblePaneIDs(), std::vector{pane(2)});
    // The active pane now fills the whole host, with no room left for the hidden one.
    EXPECT_EQ(cache->view(pane(2))->geometry(), QRect(0, 0, 400, 300));
    ASSERT_NE(cache->view(pane(1)), nullptr);
    // The hidden pane's view stays cached for the end of the zoom but is no longer a child of the
    // host.
    EXPECT_NE(cache->view(pane(1))->parentWidget(), host.get());
}

TEST_F(TmuxNativeWindowHostTest, ApplyRefusesStaleForeignAndIncompleteTabsChangingNothing) {
    const auto split = Shape::split(LayoutAxis::vertical, 0.5, leaf(pane(1)), leaf(pane(2)));
    auto shown = projection({window(1, split, pane(1)), window(2, leaf(pane(3)), pane(3))});
    prepare(shown);
    host = std::make_unique<TmuxNativeWindowHost>(tab(1), cache);
    host->apply(shown.tabs.front());

    struct Case {
        const char* name;
        TermMux::TmuxNativeProjection::Tab tab;
        HostCase expected;
    };
    // The second tab has the right id and the same panes and differs only in its ratio, 0.3
    // instead of 0.5. That is enough to make it stale, so the panes alone do not decide.
    const std::vector<Case> cases = {
        {"another window's tab", shown.tabs[1], HostCase::wrongTab},
        {"a tab the cache was not prepared for",
         window(1, Shape::split(LayoutAxis::vertical, 0.3, leaf(pane(1)), leaf(pane(2))), pane(1)),
         HostCase::staleLayout},
    };
    for (const auto& c : cases) {
        try {
            host->apply(c.tab);
            ADD_FAILURE() << c.name << " was applied";
        } catch (const TmuxNativeWindowHost::Failure& failure) {
            EXPECT_EQ(failure.failureCase(), c.expected) << c.name;
        }
        // Checked after each refusal, so that a host which changed its layout or focus before
        // throwing is caught at the case that did it.
        EXPECT_EQ(host->layoutIDs(), (std::vector{pane(1), pane(2)})) << c.name;
        EXPECT_EQ(host->focusedPaneID(), pane(1)) << c.name;
    }

    // The focused pane is hidden by a zoom of another pane: not drawable.
    TermMux::TmuxNativeProjection::Tab badFocus{tab(1), leaf(pane(2)), {pane(1), pane(2)}, pane(1)};
    // Prepared first, because an unprepared tab would fail as stale and never reach the check for
    // an incomplete layout. The cache accepts this tab; it is the host that refuses it.
    prepare(projection({badFocus, window(2, leaf(pane(3)), pane(3))}));
    try {
        host->apply(badFocus);
        ADD_FAILURE() << "a tab focused on a hidden pane was applied";
    } catch (const TmuxNativeWindowHost::Failure& failure) {
        EXPECT_EQ(failure.failureCase(), HostCase::incompleteLayout);
    }
    EXPECT_EQ(host->layoutIDs(), (std::vector{pane(1), pane(2)}));
}

TEST_F(TmuxNativeWindowHostTest, TmuxRatiosAreShownExactlyWithOnePointGaps) {
    struct Case {
        double ratio;
        int width;
        int firstWidth;
        int secondWidth;
    };
    // One point goes to the gap and the ratio divides the rest: 801 - 1 = 800 gives 400 and 400,
    // and 1001 - 1 = 1000 at 0.02 gives 20 and 980. The small ratio shows that no minimum pane
    // size is forced on the layout.
    for (const auto& c : std::vector<Case>{{0.5, 801, 400, 400}, {0.02, 1001, 20, 980}}) {
        const auto split =
            Shape::split(LayoutAxis::horizontal, c.ratio, leaf(pane(1)), leaf(pane(2)));
        const auto p = projection({window(1, split, pane(1))});
        prepare(p);
        host = std::make_unique<TmuxNativeWindowHost>(tab(1), cache);
        host->resize(c.width, 300);
        host->apply(p.tabs.front());
        EXPECT_EQ(host->layoutTree()->root()->ratio, c.ratio);
        const QRect first = cache->view(pane(1))->geometry();
        const QRect second = cache->view(pane(2))->geometry();
        EXPECT_EQ(first.width(), c.firstWidth) << c.ratio;
        EXPECT_EQ(second.width(), c.secondWidth) << c.ratio;
        // Uses x plus width because QRect::right() is one less than that, which would make the gap
        // look like 2.
        EXPECT_EQ(second.x() - (first.x() + first.width()), 1) << c.ratio;
        // The cache is shared by both cases, so the host lets go of its views before the next
        // ratio is prepared.
        host.reset();
    }
}

TEST_F(TmuxNativeWindowHostTest, TabAndShiftTabCycleTheVisiblePanes) {
    // The cycle follows the leaves of the tree from first to last, here 1, 2, 3, whatever the
    // direction of the splits. Forward from 3 wraps to 1, and backward from 1 wraps to 3.
    const auto panes =
        Shape::split(LayoutAxis::horizontal, 0.5, leaf(pane(1)),
                     Shape::split(LayoutAxis::vertical, 0.5, leaf(pane(2)), leaf(pane(3))));
    const auto p = projection({window(1, panes, pane(3))});
    prepare(p);
    host = std::make_unique<TmuxNativeWindowHost>(tab(1), cache);
    host->resize(600, 400);
    host->apply(p.tabs.front());

    struct Case {
        std::optional<std::uint32_t> from;
        bool backward;
        std::uint32_t to;
    };
    for (const auto& c :
         std::vector<Case>{{3, false, 1}, {1, true, 3}, {1, false, 2}, {2, true, 1}}) {
        ASSERT_TRUE(host->focus(pane(*c.from)));
        EXPECT_TRUE(host->cycleFocus(c.backward));
        EXPECT_EQ(host->focusedPaneID(), pane(c.to)) << *c.from << " backward " << c.backward;
    }
    // A pane the host does not show is neither noted nor focused.
    host->noteFocus(pane(9));
    EXPECT_FALSE(host->focus(pane(9)));
    // Pane 1 is where the last case, backward from 2, left the focus.
    EXPECT_EQ(host->focusedPaneID(), pane(1));
    // Nothing applied yet: nothing to cycle to.
    EXPECT_FALSE(TmuxNativeWindowHost(tab(1), cache).cycleFocus(false));
}

TEST_F(TmuxNativeWindowHostTest, OnlyAPlainTabMovesTheFocusAndNothingIsEverSent) {
    const auto split = Shape::split(LayoutAxis::horizontal, 0.5, leaf(pane(1)), leaf(pane(2)));
    const auto p = projection({window(1, split, pane(1))});
    prepare(p);
    host = std::make_unique<TmuxNativeWindowHost>(tab(1), cache);
    host->resize(600, 400);
    host->apply(p.tabs.front());
    auto* view = cache->view(pane(1));

    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool repeat;
        std::uint32_t focusAfter;
    };
    // With two panes, both directions lead from pane 1 to pane 2, so 2 means that the focus moved
    // and 1 that the key was ignored. Shift+Tab is given as Key_Backtab, the key Qt reports for
    // it. A repeated Tab is ignored, so holding the key down does not run through the panes.
    const std::vector<Case> cases = {
        {"Tab", Qt::Key_Tab, Qt::NoModifier, false, 2},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, false, 2},
        {"Control+Tab", Qt::Key_Tab, Qt::ControlModifier, false, 1},
        {"Alt+Tab", Qt::Key_Tab, Qt::AltModifier, false, 1},
        {"Meta+Tab", Qt::Key_Tab, Qt::MetaModifier, false, 1},
        {"a repeated Tab", Qt::Key_Tab, Qt::NoModifier, true, 1},
        {"a letter", Qt::Key_A, Qt::NoModifier, false, 1},
        {"Return", Qt::Key_Return, Qt::NoModifier, false, 1},
    };
    for (const auto& c : cases) {
        // Puts the focus back on pane 1, since an earlier case may have moved it and focusAfter is
        // counted from there.
        ASSERT_TRUE(host->focus(pane(1)));
        const QString text = c.key == Qt::Key_A ? "a" : c.key == Qt::Key_Return ? "\r" : "\t";
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, text, c.repeat);
        QApplication::sendEvent(view, &press);
        // The release is sent as well, because a terminal view could also send something when a
        // key goes up.
        QKeyEvent release(QEvent::KeyRelease, c.key, c.modifiers, text, c.repeat);
        QApplication::sendEvent(view, &release);
        EXPECT_EQ(host->focusedPaneID(), pane(c.focusAfter)) << c.name;
        EXPECT_EQ(sent(), "") << c.name;
    }
    // The clipboard is filled with known text, so a paste that got through would show up in
    // sent(). Drops are checked on the same view as the other way to bring text in.
    QApplication::clipboard()->setText("echo pasted\n");
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::sendEvent(view, &paste);
    EXPECT_FALSE(view->acceptDrops());
    EXPECT_EQ(sent(), "");
}

}  // namespace
