/*
 * Drives the runtime that keeps a terminal session and a renderer for each installed pane. An
 * install takes a projection, a revision and a renderer factory; it keeps panes that remain, makes
 * new ones and drops the rest, or throws and changes nothing. Control client events then go
 * through handle, which feeds output to the matching pane until a detach retires the runtime for
 * good.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "TermEngine/engine/TerminalEngine.h"
#include "TermMux/tmux/TmuxNativeRuntime.h"

namespace {

using TermMux::TmuxNativeProjection;
using TermMux::TmuxNativeRuntimeFailureCase;
using PaneID = TmuxNativeProjection::PaneID;
using GridSize = TermMux::TmuxNativeProjection::GridSize;
using TermPTY::TmuxControlClient;

// Records the pane it was made for, so a test can tell that the renderer belongs to the session
// beside it.
struct FakeRenderer {
    PaneID pane;
};
using Runtime = TermMux::TmuxNativeRuntime<FakeRenderer>;

const auto attachment = VarekAICore::UUID::random();

// One tab whose panes are leaves of an even chain; grids as given.
TmuxNativeProjection projection(const std::map<std::uint32_t, GridSize>& panes,
                                const VarekAICore::UUID& id = attachment) {
    // The map is walked in ascending order, so panes are ordered by number and the lowest one gets
    // the focus. The map must not be empty, because the shape is dereferenced and front() is
    // called below.
    std::vector<PaneID> ordered;
    std::map<PaneID, GridSize> grids;
    for (const auto& [number, grid] : panes) {
        ordered.push_back({id, number});
        grids[{id, number}] = grid;
    }
    auto shape =
        OmbryLibrary::LayoutShape<PaneID>::evenChain(ordered, OmbryLibrary::LayoutAxis::horizontal);
    TmuxNativeProjection::Tab tab{{id, 0}, *shape, ordered, ordered.front()};
    return TmuxNativeProjection({tab}, {id, 0}, grids);
}

// The returned function holds the counter by reference, so the counter must outlive every install
// that uses it.
Runtime::MakeRenderer factory(int& made) {
    return [&made](const PaneID& pane) {
        ++made;
        return std::make_shared<FakeRenderer>(FakeRenderer{pane});
    };
}

// Returns nothing when the body succeeds; exceptions of other types pass through to the test.
std::optional<TmuxNativeRuntimeFailureCase> failureOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const TermMux::TmuxNativeRuntimeFailure& failure) {
        return failure.failureCase();
    }
    return std::nullopt;
}

TmuxControlClient::Event output(std::uint32_t pane, std::string_view text) {
    return TmuxControlClient::PaneOutput{pane, std::nullopt, {text.begin(), text.end()}};
}

const GridSize small{80, 24, 0, 0};

TEST(TmuxNativeRuntime, InstallsOnlyNewerRevisionsOfItsOwnAttachment) {
    Runtime runtime(attachment);
    int made = 0;
    const auto first = projection({{5, small}});
    runtime.install(first, 1, factory(made));
    // A revision must be strictly greater than the installed one: 1 after 1 is refused, while 2 is
    // accepted further down.
    EXPECT_EQ(failureOf([&] { runtime.install(first, 1, factory(made)); }),
              TmuxNativeRuntimeFailureCase::supersededProjection);
    // Revision 9 would be new enough, so the attachment alone causes this refusal.
    EXPECT_EQ(failureOf([&] {
                  runtime.install(projection({{5, small}}, VarekAICore::UUID::random()), 9,
                                  factory(made));
              }),
              TmuxNativeRuntimeFailureCase::wrongAttachment);
    runtime.install(first, 2, factory(made));
    EXPECT_EQ(made, 1);  // the retained pane keeps its session and renderer
    ASSERT_TRUE(runtime.pane({attachment, 5}));
    EXPECT_EQ(runtime.pane({attachment, 5})->renderer->pane, (PaneID{attachment, 5}));
}

TEST(TmuxNativeRuntime, AFailedInstallationLeavesEverythingAsItWas) {
    Runtime runtime(attachment);
    int made = 0;
    runtime.install(projection({{5, small}}), 1, factory(made));
    const auto before = runtime.pane({attachment, 5});

    // The tab still lists pane 6 after its grid is erased, which makes the projection contradict
    // itself.
    auto missingGrid = projection({{5, small}, {6, small}});
    missingGrid.grids.erase({attachment, 6});
    EXPECT_EQ(failureOf([&] { runtime.install(missingGrid, 2, factory(made)); }),
              TmuxNativeRuntimeFailureCase::inconsistentProjection);
    const auto throwing = [](const PaneID&) -> std::shared_ptr<FakeRenderer> {
        throw std::runtime_error("no renderer");
    };
    // This projection both drops pane 5 and adds pane 6. Had the runtime removed pane 5 before
    // calling the factory, the throw would have lost it.
    EXPECT_THROW(runtime.install(projection({{6, small}}), 3, throwing), std::runtime_error);

    EXPECT_EQ(runtime.pane({attachment, 5})->surface, before->surface);
    EXPECT_FALSE(runtime.pane({attachment, 6}));
    // Revision 1 is still the installed one.
    runtime.install(projection({{5, small}, {6, small}}), 2, factory(made));
    // Revisions 2 and 3 both failed above and 2 is accepted now, so a failed attempt uses up no
    // revision.
    EXPECT_TRUE(runtime.pane({attachment, 6}));
}

TEST(TmuxNativeRuntime, ResizesAndRaisesOnlyPanesWhoseGridChanged) {
    Runtime runtime(attachment);
    int made = 0;
    runtime.install(projection({{1, small}, {2, small}}), 1, factory(made));
    const auto changed = runtime.pane({attachment, 1})->surface;
    const auto unchanged = runtime.pane({attachment, 2})->surface;
    // Checked before the resize, so that the raised flag afterwards can only come from the second
    // install.
    EXPECT_FALSE(changed->needsRender().isRaised());
    runtime.install(projection({{1, GridSize{100, 30, 0, 0}}, {2, small}}), 2, factory(made));
    EXPECT_TRUE(changed->needsRender().consume());
    EXPECT_EQ(changed->grid(), (GridSize{100, 30, 0, 0}));
    // The engine is resized along with the surface's grid: its viewport has 30 lines now, while
    // the other pane keeps 24.
    EXPECT_EQ(changed->engine()->viewportLines().size(), 30u);
    EXPECT_FALSE(unchanged->needsRender().isRaised());
    EXPECT_EQ(unchanged->engine()->viewportLines().size(), 24u);
    // A removed pane's session goes with the installation that removes it.
    runtime.install(projection({{2, small}}), 3, factory(made));
    EXPECT_FALSE(runtime.pane({attachment, 1}));
}

TEST(TmuxNativeRuntime, RoutesPaneOutputToInstalledPanesOnly) {
    Runtime runtime(attachment);
    int made = 0;
    runtime.install(projection({{5, small}}), 1, factory(made));
    const auto surface = runtime.pane({attachment, 5})->surface;
    // Each refusal has its own cause: a pane that is not installed, empty text, another
    // attachment, and two events that carry no pane output.
    EXPECT_FALSE(runtime.handle(output(7, "lost"), attachment));
    EXPECT_FALSE(runtime.handle(output(5, ""), attachment));
    EXPECT_FALSE(runtime.handle(output(5, "foreign"), VarekAICore::UUID::random()));
    EXPECT_FALSE(runtime.handle(TmuxControlClient::Ready{}, attachment));
    EXPECT_FALSE(runtime.handle(TmuxControlClient::Notification{"layout-change", {}}, attachment));
    EXPECT_TRUE(runtime.handle(output(5, "hello"), attachment));
    EXPECT_TRUE(surface->needsRender().isRaised());
    EXPECT_EQ(surface->engine()->viewportLines().front(), "hello");

    // The detach retires the runtime and reports a change; the close that follows finds it already
    // retired and reports none.
    EXPECT_TRUE(runtime.handle(TmuxControlClient::Detached{}, attachment));
    EXPECT_FALSE(runtime.handle(TmuxControlClient::Closed{}, attachment));
    EXPECT_FALSE(runtime.pane({attachment, 5}));
    EXPECT_FALSE(runtime.handle(output(5, " again"), attachment));
    // The test's own handle keeps the surface alive after the pane is gone, which lets it see that
    // the later text never arrived.
    EXPECT_EQ(surface->engine()->viewportLines().front(), "hello");
    // Revision 2 is newer and the attachment is the right one, so retirement is the only reason
    // left to refuse.
    EXPECT_EQ(failureOf([&] {
                  runtime.install(projection({{5, small}}), 2, factory(made));
              }),
              TmuxNativeRuntimeFailureCase::retiredAttachment);
    runtime.retire();  // a second retirement changes nothing
}

}  // namespace
