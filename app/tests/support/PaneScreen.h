// What a real pane shows, for tests of real panes: its screen text and the terminal size its
// shell reports.
#pragma once

#include <QTest>
#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "TermEngine/engine/TerminalEngine.h"
#include "app/pane/PaneView.h"
#include "app/session/OmbrySession.h"
#include "app/tests/support/QtApp.h"

namespace Ombry::Testing {

inline Ombry::OmbrySession& sessionOf(Ombry::PaneView* pane) {
    return dynamic_cast<Ombry::OmbrySession&>(pane->session());
}

inline std::string screenOf(Ombry::PaneView* pane) {
    auto& engine = *sessionOf(pane).engine();
    std::string text;
    for (std::int64_t row = 0; row < 120; ++row)
        text += engine.screenRowText(row, 400, true) + "\n";
    return text;
}

// The pane's viewport as text, one line per row.
inline std::string viewportOf(Ombry::PaneView* pane) {
    std::string text;
    for (const auto& row : sessionOf(pane).engine()->viewportLines()) text += row + "\n";
    return text;
}

inline bool viewportShows(Ombry::PaneView* pane, const std::string& needle) {
    return viewportOf(pane).find(needle) != std::string::npos;
}

// Walks the frame the pane's view draws now through the visitor, as the view's renderer does.
inline void visitShownFrame(Ombry::PaneView* pane, TermEngine::FrameVisitor& visitor) {
    pane->surfaceSession()->frameSource()->visitFrame(visitor, true, nullptr);
}

// The rows a frame of the pane draws now: the scrolled viewport, where viewportOf() reads the
// active area at the bottom. Cells without text are spaces.
inline std::vector<std::string> shownRowsOf(Ombry::PaneView* pane) {
    struct ShownRows final : TermEngine::FrameVisitor {
        std::vector<std::string> rows;
        void beginFrame(const TermEngine::FrameHeader& header) override {
            rows.assign(header.rows, std::string());
        }
        void visitCell(std::uint16_t column, const TermEngine::RowDescriptor& row,
                       const std::uint32_t* codepoints, std::size_t count, TermEngine::RGB,
                       std::optional<TermEngine::RGB>, TermEngine::CellFlags,
                       std::optional<TermEngine::RGB>) override {
            if (row.row >= rows.size() || count == 0 || codepoints == nullptr) return;
            std::string& line = rows[row.row];
            if (line.size() <= column) line.resize(column + 1, ' ');
            line[column] = codepoints[0] < 0x80 ? static_cast<char>(codepoints[0]) : '?';
        }
    } frame;
    visitShownFrame(pane, frame);
    return frame.rows;
}

// The size the shell's terminal reports, asked after clearing the screen.
inline std::optional<std::pair<int, int>> sttySize(Ombry::PaneView* pane) {
    pane->focusSurface();
    QTest::keyClicks(pane->surface(), "clear; echo \"S=$(stty size)=E\"");
    QTest::keyClick(pane->surface(), Qt::Key_Return);
    static const std::regex reported(R"(S=(\d+) (\d+)=E)");
    std::optional<std::pair<int, int>> size;
    spinUntil([&] {
        std::smatch match;
        const auto screen = screenOf(pane);
        if (!std::regex_search(screen, match, reported)) return false;
        size = std::pair(std::stoi(match[1]), std::stoi(match[2]));
        return true;
    });
    return size;
}

// Waits until the shell reports a size other than `before`.
inline std::optional<std::pair<int, int>> changedSize(Ombry::PaneView* pane,
                                                      std::pair<int, int> before) {
    std::optional<std::pair<int, int>> now;
    spinUntil(
        [&] {
            now = sttySize(pane);
            return now && *now != before;
        },
        std::chrono::seconds(20));
    return now;
}

}  // namespace Ombry::Testing
