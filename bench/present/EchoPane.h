// The pane the present-path benchmark draws: a real terminal engine showing a screenful of
// coloured text with a shell prompt on its last row, the renderer that draws it, and one-byte
// echoes at the prompt, each moving the cursor one cell. The screen never scrolls: when the
// prompt row is full, clearPrompt() starts it again.
#pragma once

#include <QRect>
#include <QSize>
#include <cstdint>
#include <memory>

#include "TermEngine/engine/TerminalEngine.h"
#include "TermRender/gl/TerminalRenderer.h"

namespace PresentBench {

struct Grid {
    std::uint16_t columns = 80;
    std::uint16_t rows = 24;
};

class EchoPane final {
  public:
    // As the pane view draws at scale 1.
    static constexpr double pointSize = 13;
    static constexpr TermRender::Float2 padding{14, 10};

    // Throws std::runtime_error when there is no renderer (shader sources missing).
    explicit EchoPane(Grid grid);
    ~EchoPane();
    EchoPane(const EchoPane&) = delete;
    EchoPane& operator=(const EchoPane&) = delete;

    Grid grid() const { return grid_; }
    // The pane's size in pixels: the grid's cells and the padding around them.
    QSize pixelSize() const;

    // GL: the host's context current. Draws the rows that changed since the last frame, or all
    // of them when forced.
    TermRender::TerminalRenderer::FrameResult draw(
        const TermRender::TerminalRenderer::RenderTarget& target, bool force);
    // GL: frees the renderer's objects before its context goes.
    void releaseGL();
    // Pixel rows the last drawn frame redrew (the pane's height for a full redraw).
    int lastRedrawnRows() const { return renderer_->lastRedrawnRows(); }
    const TermRender::RedrawRegion& lastRedrawRegion() const {
        return renderer_->lastRedrawRegion();
    }

    // The cell the next echo writes, and the prompt row, in pane pixels.
    QRect nextEchoCell() const;
    QRect promptRow() const;
    bool promptFull() const { return column_ >= grid_.columns - 1; }
    void echo();
    void clearPrompt();

  private:
    QRect cells(int column, int row, int width) const;

    Grid grid_;
    std::unique_ptr<TermEngine::TerminalEngine> engine_;
    std::unique_ptr<TermRender::TerminalRenderer> renderer_;
    int column_ = 0;
    int echoes_ = 0;
};

}  // namespace PresentBench
