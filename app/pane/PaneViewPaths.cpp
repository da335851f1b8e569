// File paths under the pointer: the hover label with its click hint, and Ctrl-click's menu of
// the path items.
#include <QMouseEvent>

#include "app/pane/PaneContextMenu.h"
#include "app/pane/PaneSurfaceView.h"
#include "app/pane/PaneView.h"

namespace Ombry {
namespace {

// Finds the file path at a terminal cell, for hovering and for Ctrl-click. pathLink turns a cell
// into a labelled link that ends in one of these hints, while commandClickOnPath turns a mouse
// event into a cell and leaves the menu to PaneContextMenu.
constexpr const char* folderHint = "  ·  Ctrl-click: open, reveal, cd…";
constexpr const char* fileHint = "  ·  Ctrl-click: open, reveal, insert…";

}  // namespace

std::optional<TermEngine::TerminalLink> PaneView::pathLink(std::int64_t column,
                                                           std::int64_t row) const {
    auto* terminal = surfaceSession();
    if (!terminal) return std::nullopt;
    const std::string home = PaneContextMenu::homeFolder();
    const auto found = terminal->path(column, row, session().currentDirectory(), home);
    if (!found) return std::nullopt;
    std::string label = TermSession::TerminalSurfaceSession::quotedPath(found->path, home);
    if (found->isDirectory) label += "/";
    if (found->line) label += ":" + std::to_string(*found->line);
    if (found->line && found->column) label += ":" + std::to_string(*found->column);
    label += found->isDirectory ? folderHint : fileHint;
    return TermEngine::TerminalLink{label, found->row, found->startCol, found->endCol, false};
}

bool PaneView::commandClickOnPath(const QMouseEvent& event) {
    auto* surface = qobject_cast<PaneSurfaceView*>(surface_);
    // Declines the press when the running program tracks the mouse, so that the program keeps its
    // own Ctrl-clicks.
    if (!surface || event.button() != Qt::LeftButton ||
        !event.modifiers().testFlag(Qt::ControlModifier) ||
        surface->shouldReportMouse(event.modifiers()))
        return false;
    const QPointF pixel = surface->pixelPoint(event.position().toPoint());
    const auto cell = surface->gridPoint(pixel.x(), pixel.y());
    return PaneContextMenu::popUpPathItems(*this, {cell.row, cell.column},
                                           event.globalPosition().toPoint());
}

}  // namespace Ombry
