// What a terminal surface view needs of the code that draws its session's engine: the cell
// metrics and padding, font and scale changes, one render pass at a time with its result back
// on the main thread, the painting of the current frame, and the release of drawing resources
// while the view cannot be seen.
// The view never counts passes: it marks a frame in flight before render() and clears the mark
// in the completion, so at most one pass per view is queued or running.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "TermFrame/frame/FrameFeatures.h"
#include "TermRender/atlas/GlyphAtlas.h"
#include "TermRender/gl/TerminalRenderer.h"
#include "TermRender/overlay/ViewportSuggestion.h"
#include "TermRender/records/CursorLook.h"
#include "TermRender/records/LinkHighlight.h"
#include "TermRender/text/TerminalCursorPosition.h"
#include "TermRender/text/TerminalTextSnapshot.h"

namespace TermView {

// Cell metrics of the current glyph atlas and the padding of cell (0, 0), in device pixels.
struct PaneGeometry {
    TermRender::GlyphAtlas::Metrics metrics;
    float paddingX = 0;
    float paddingY = 0;
    friend bool operator==(const PaneGeometry&, const PaneGeometry&) = default;
};

class PaneDrawing {
  public:
    struct FrameResult {
        bool presented = false;
        bool suggestionPresented = false;
        // The cursor cell of the presented frame; none when it showed no cursor.
        std::optional<TermRender::TerminalCursorPosition> cursor;
        // The command whose output fills the presented frame's top row.
        std::optional<TermEngine::StickyCommand> stickyCommand;
        // How long the pass held the main thread (drawing, read-back, repaint).
        std::chrono::microseconds passTime{0};
        // The presented frame's cursor asks to blink.
        bool cursorBlinks = false;
    };
    using Completion = std::function<void(const FrameResult&)>;
    using AccessibilityTextHandler = std::function<void(const TermRender::TerminalTextSnapshot&)>;

    virtual ~PaneDrawing() = default;

    virtual PaneGeometry geometry() = 0;
    virtual double fontPointSize() = 0;
    // Sets the padding and uses the current font at the new scale; answers the new geometry.
    virtual PaneGeometry update(double scale, float paddingX, float paddingY) = 0;
    virtual PaneGeometry setFontSize(double pointSize) = 0;
    // Another font family (none: the terminal's own font) at the current size; a drawing
    // without fonts of its own keeps its geometry.
    virtual PaneGeometry setFontFamily(const std::optional<std::string>& family) {
        (void)family;
        return geometry();
    }
    // Queues one pass; the completion runs later on the main thread.
    virtual void render(bool force, std::optional<TermRender::ViewportSuggestion> suggestion,
                        Completion completion) = 0;
    // Typed input was just sent: the frame showing its echo goes ahead of other panes' frames.
    virtual void expectEcho() {}
    // The view's hooks. initialize readies the drawing and calls `failed` on the main thread, at
    // once or later, when nothing can be drawn; paint paints the current frame into a region of
    // the view (logical pixels), black by default.
    virtual void initialize(std::function<void()> failed) { (void)failed; }
    virtual void paint(QPainter& painter, const QRegion& region) {
        for (const QRect& rect : region) painter.fillRect(rect, Qt::black);
    }
    // The current frame redrawn, in device pixels, as the view shows it; null when none can be.
    virtual QImage grabFrame() { return {}; }
    // Gives up frame caches and drawing buffers; the next frame rebuilds everything.
    virtual void releaseDrawables() = 0;
    // Whether a framebuffer, frame image or GL buffer of this drawing's own is held now.
    virtual bool holdsDrawables() const { return false; }
    // From now on every presented frame's text reaches the handler on the main thread (there is
    // no way back: collection stays on).
    virtual void captureAccessibilityText(AccessibilityTextHandler handler) = 0;
    // How later frames draw the cursor (hollow, or left out in a blink's off phase).
    virtual void setCursorLook(const TermRender::CursorLook& look) { (void)look; }
    // The hovered link to underline in later frames; none removes it.
    virtual void setLinkHighlight(const std::optional<TermRender::LinkHighlight>& link) = 0;
    // Decoration highlights computed from each frame's text.
    virtual void setTextHighlighter(TermRender::TerminalRenderer::TextHighlighter highlighter) {
        (void)highlighter;
    }
    // The session's whole history drawn offscreen (the newest rows that fit the image limit).
    virtual TermRender::TerminalRenderer::Screenshot screenshot() { return {}; }
    // The current frame at a pixel size, handed back later on the main thread; none when this
    // drawing cannot make one.
    using ThumbnailCompletion = std::function<void(std::optional<QImage>)>;
    virtual void renderThumbnail(int width, int height, ThumbnailCompletion completion) {
        (void)width, (void)height;
        if (completion) completion(std::nullopt);
    }
    // The search whose viewport matches later frames highlight; none clears them.
    virtual void setViewportSearch(std::shared_ptr<TermEngine::ViewportSearch> search) {
        (void)search;
    }
};

}  // namespace TermView
