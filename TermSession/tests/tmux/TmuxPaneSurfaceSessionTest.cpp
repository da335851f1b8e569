#include <gtest/gtest.h>

#include <string>

#include "TermEngine/engine/TerminalEngine.h"
#include "TermSession/tmux/TmuxPaneSurfaceSession.h"

namespace {

using GridSize = TermSession::TmuxPaneSurfaceSession::GridSize;
using TermSession::TmuxPaneSurfaceSession;

// Columns and rows the engine shows: the width of a line longer than any grid, and the rows.
std::pair<std::size_t, std::size_t> shownSize(TmuxPaneSurfaceSession& session) {
    session.feed(
        TmuxPaneSurfaceSession::Bytes(reinterpret_cast<const std::uint8_t*>("\033[H\033[2J"), 7));
    const std::string wide(300, 'x');
    session.engine()->feedOutputText(wide);
    const auto lines = session.engine()->viewportLines();
    return {lines.empty() ? 0 : lines.front().size(), lines.size()};
}

TEST(TmuxPaneSurfaceSession, TakesItsSizeFromTmuxAlone) {
    TmuxPaneSurfaceSession session(GridSize{80, 24, 0, 0});
    EXPECT_FALSE(session.needsRender().isRaised());
    EXPECT_EQ(shownSize(session), (std::pair<std::size_t, std::size_t>{80, 24}));

    // The view's resize changes nothing.
    session.resize(120, 40, 8, 16);
    EXPECT_EQ(shownSize(session), (std::pair<std::size_t, std::size_t>{80, 24}));

    EXPECT_FALSE(session.applyGrid(GridSize{80, 24, 0, 0}));
    EXPECT_TRUE(session.applyGrid(GridSize{100, 30, 0, 0}));
    EXPECT_EQ(session.grid(), (GridSize{100, 30, 0, 0}));
    EXPECT_EQ(shownSize(session), (std::pair<std::size_t, std::size_t>{100, 30}));
    EXPECT_TRUE(session.concealsInputComposition());
}

TEST(TmuxPaneSurfaceSession, DropsWhatTheTerminalWouldWriteBack) {
    TmuxPaneSurfaceSession session(GridSize{80, 24, 0, 0});
    // Device attributes and a cursor report ask for replies; nothing carries them anywhere.
    session.engine()->feedOutputText("\033[c\033[6n\033]11;?\007ok");
    EXPECT_FALSE(session.engine()->writeToPTY);
    EXPECT_FALSE(session.engine()->admitInputToPTY);
    EXPECT_EQ(session.engine()->viewportLines().front(), "ok");
}

}  // namespace
