#pragma once

#include <QImage>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "TermRender/atlas/GlyphAtlas.h"
#include "TermRender/frame/FrameBuilder.h"
#include "TermRender/frame/PixelRules.h"
#include "TermRender/overlay/ViewportHighlight.h"
#include "TermRender/overlay/ViewportSuggestion.h"
#include "TermRender/records/CursorLook.h"
#include "TermRender/records/LinkHighlight.h"
#include "TermRender/records/Theme.h"
#include "TermRender/records/Vectors.h"
#include "TermRender/text/TerminalCursorPosition.h"
#include "TermRender/text/TerminalTextSnapshot.h"

class QOpenGLContext;

namespace TermEngine {
class FrameSource;
class FrameVisitor;
class ViewportSearch;
}  // namespace TermEngine

namespace TermRender {

class RenderContext;
class QuadBufferRing;
class OffscreenTarget;
class CellGridTexture;
class CellGrid;

// Draws one terminal pane with OpenGL 3.3: each frame walks the frame source into a FrameBuilder,
// adds highlight and suggestion quads, copies every quad into one buffer of a three-buffer ring
// and draws them all with one instanced call into the target framebuffer, with the program and
// atlas textures of the shared RenderContext. A live frame redraws only the bands of pixel rows
// that changed (the rows the walk rebuilt, the overlays and highlights of this frame and the
// last): it clears and draws every quad with the scissor on each band, so those pixels come out
// exactly as a full redraw would make them, and the rest of the target keeps the last frame.
// Offscreen images and screenshots draw into a framebuffer and buffer of their own, never into the
// live ring.
//
// Invariants: at most `ringSize` frames are in flight on the GPU (each ring buffer carries the
// fence of the frame that read it, and is rewritten only after that fence signalled); a frame is
// painted only when it was built against the atlas's current generation; after a frame that
// failed to present, or an offscreen walk that consumed the frame source's changes, the next frame
// is drawn in full even when the frame source reports nothing new. A frame is drawn in full when
// forced, when the walk says so, or when the target is not the one the last frame went to (its
// framebuffer or size changed): the caller keeps the target's contents between frames.
//
// Threads: every operation runs on one thread at a time (the pane's), and the GL operations with
// one context current: the one the renderer first drew with. The renderer takes the atlas lock
// around each frame walk and draw, before the frame source's own lock.
class TerminalRenderer final {
  public:
    // The outcome of one live frame.
    enum class FrameResult {
        presented,  // drawn into the target
        unchanged,  // nothing changed since the last presented frame: nothing drawn
        failed,     // could not be drawn (no usable target, buffer or program); the next frame is
                    // forced
    };

    // The framebuffer a live frame draws into, with its size in device pixels.
    struct RenderTarget {
        std::uint32_t framebuffer = 0;
        int width = 0;
        int height = 0;
        bool operator==(const RenderTarget&) const = default;
    };

    // Pixel rows [top, bottom) of the target moved up by `distance` rows before a frame drew its
    // bands (the content scrolled): what the last frame drew there is now higher.
    struct PixelMove {
        int top = 0;
        int bottom = 0;
        int distance = 0;
        bool operator==(const PixelMove&) const = default;
    };

    struct GridSize {
        std::uint16_t columns = 1;
        std::uint16_t rows = 1;
        bool operator==(const GridSize&) const = default;
    };

    struct Screenshot {
        QImage image;  // null when nothing could be drawn
        bool truncated = false;
        Float4 background;
    };

    // Computes decoration highlights from a frame's text; called on the renderer's thread.
    using TextHighlighter =
        std::function<std::vector<ViewportHighlight>(const TerminalTextSnapshot&)>;

    static constexpr int ringSize = 3;
    static constexpr std::size_t minimumBufferBytes = 131'072;  // QuadBufferRing::minimumBytes
    static constexpr Float2 defaultPadding{16, 12};
    static constexpr std::uint16_t maximumColumns = 1000;
    static constexpr std::uint16_t maximumRows = 500;
    // Offscreen images are at most this many pixels wide and high.
    static constexpr int imageSizeLimit = 16'384;

    // The renderer on the process's shared context, default font family, ligatures on; null
    // when there is no shared context.
    static std::unique_ptr<TerminalRenderer> make(double pointSize, double scale);
    // Throws GlyphAtlas::Failure when the atlas cannot be made.
    TerminalRenderer(std::optional<std::string> family, bool ligatures,
                     std::shared_ptr<RenderContext> context, double pointSize, double scale);
    // Frees the GL objects when the context they belong to is current; otherwise they go with
    // their context (call releaseGL before destroying a context that outlives the renderer).
    ~TerminalRenderer();
    TerminalRenderer(const TerminalRenderer&) = delete;
    TerminalRenderer& operator=(const TerminalRenderer&) = delete;

    // ---- Configuration ----
    const std::shared_ptr<RenderContext>& context() const { return context_; }
    const std::shared_ptr<GlyphAtlas>& atlas() const { return atlas_; }
    const GlyphAtlas::Metrics& metrics() const { return atlas_->metrics(); }
    const Theme& theme() const { return theme_; }
    void setTheme(const Theme& theme) { theme_ = theme; }
    const std::optional<LinkHighlight>& linkHighlight() const { return linkHighlight_; }
    void setLinkHighlight(const std::optional<LinkHighlight>& link) { linkHighlight_ = link; }
    Float2 padding() const { return padding_; }
    void setPadding(Float2 padding) { padding_ = padding; }
    // How the cursor is drawn from the next frame on; a change redraws the cursor's rows.
    const CursorLook& cursorLook() const { return cursorLook_; }
    void setCursorLook(const CursorLook& look) { cursorLook_ = look; }
    // A new atlas from the context unless family, ligatures, point size and scale are unchanged.
    void setFont(const std::optional<std::string>& family, bool ligatures, double pointSize,
                 double scale);

    // The grid that fits a pixel size: columns in 1...1000, rows in 1...500.
    GridSize gridSize(double pixelWidth, double pixelHeight) const;
    static GridSize gridSize(double pixelWidth, double pixelHeight,
                             const GlyphAtlas::Metrics& metrics, Float2 padding);

    // ---- Frames (GL: the renderer's context current) ----
    // Prepares a frame and, when anything changed (or force, or the previous frame failed, or the
    // highlights differ), draws it into the target. The search's matches in the viewport are
    // highlighted first; a search the source does not know highlights nothing.
    FrameResult render(TermEngine::FrameSource& source, const RenderTarget& target, bool force,
                       std::span<const ViewportHighlight> highlights,
                       const std::optional<ViewportSuggestion>& suggestion,
                       TermEngine::ViewportSearch* search = nullptr);
    // The frame walked and drawn in full on the CPU into `image` (QImage::Format_RGB32, the
    // target's size in device pixels), for a pane that draws before the GL context is made; needs
    // no context. The next live frame is drawn in full. False for another image format.
    bool renderInSoftware(TermEngine::FrameSource& source, QImage& image,
                          std::span<const ViewportHighlight> highlights,
                          const std::optional<ViewportSuggestion>& suggestion,
                          TermEngine::ViewportSearch* search = nullptr);
    // The frame source's current frame drawn offscreen at width x height; null when it cannot be
    // drawn.
    QImage renderImage(TermEngine::FrameSource& source, int width, int height);
    // The source's captured history drawn offscreen, at most imageSizeLimit pixels each way: the
    // newest rows that fit that height (and the capture's own row limit), `truncated` when older
    // rows were left out.
    Screenshot screenshot(TermEngine::FrameSource& source);
    // The rows a screenshot keeps at most with the current metrics and padding.
    std::int64_t screenshotRowLimit() const;

    // ---- What the last walked frame showed ----
    // Present only while text capture is on.
    std::optional<TerminalTextSnapshot> accessibilitySnapshot() const;
    // The positioned cursor, its column mapped through the row's bidirectional map.
    std::optional<TerminalCursorPosition> cursorPosition() const;
    bool presentedSuggestion() const { return presentedSuggestion_; }
    // The last walked frame's cursor asks to blink (FrameBuilder::cursorBlinks).
    bool cursorBlinks() const { return frame_->cursorBlinks(); }
    double lastFrameCPUTime() const { return lastFrameCPUTime_; }
    // The last walk's fullFrame and rebuilt row count.
    std::pair<bool, int> frameStatistics() const;
    // Pixel rows the last presented live frame redrew (the target's height for a full redraw).
    int lastRedrawnRows() const { return lastRedrawnRows_; }
    // Glyphs the last presented live frame drew from the cell grid rather than as quads.
    std::size_t lastGridGlyphs() const { return lastGridGlyphs_; }
    // The pixel rows of the target the last presented live frame redrew (full for a full redraw).
    const RedrawRegion& lastRedrawRegion() const { return lastRedrawRegion_; }
    // The move the last presented live frame made before drawing its bands; none when it moved
    // nothing.
    const std::optional<PixelMove>& lastMove() const { return lastMove_; }

    // ---- Text capture and highlighting ----
    bool capturesAccessibilityText() const { return capturesAccessibilityText_; }
    void setCapturesAccessibilityText(bool captures);
    void setTextHighlighter(TextHighlighter highlighter);
    // The frame's text collector exists exactly while capture or a highlighter is on; the next
    // walk rebuilds every row.
    void invalidateFrameCache();

    // ---- Resources (GL: the renderer's context current) ----
    // Waits for every frame in flight, drops the ring's buffers and starts a fresh frame.
    void reset();
    // reset, then frees every GL object of the renderer (before its context goes away).
    void releaseGL();
    // Returns when every frame in flight has completed.
    void waitForIdle();
    // Bytes held by the ring's buffers.
    std::size_t bufferMemory() const;
    // Frames whose fence has not signalled yet, and the most ever seen at once.
    int framesInFlight() const;
    int mostFramesInFlight() const { return mostFramesInFlight_; }
    // Mean seconds per forced walk into a fresh builder, and the iteration count.
    std::pair<double, double> measureFrameBuild(TermEngine::FrameSource& source, int iterations);

  private:
    // Walks the frame source into the kept frame; call with the atlas lock held. True when it
    // changed.
    bool prepareFrame(TermEngine::FrameSource& source, bool force,
                      const std::optional<ViewportSuggestion>& suggestion,
                      TermEngine::ViewportSearch* search);
    // Search spans, the caller's highlights and the decorations, at most 128 in that order.
    std::vector<ViewportHighlight> frameHighlights(bool changed,
                                                   std::span<const ViewportHighlight> highlights);
    // Fills the buffer with the frame's quads (those `grid` does not draw) and draws them, the
    // grid's rectangle first, into the framebuffer; false when anything failed. Call with the
    // atlas lock held.
    bool encode(const FrameBuilder& frame, const CellGrid* grid, std::uint32_t buffer,
                const RenderTarget& target, const RedrawRegion& region,
                const std::optional<PixelMove>& move = std::nullopt);
    // Moves the target's pixel rows within it; false when it failed.
    bool movePixels(const RenderTarget& target, const PixelMove& move);
    // The move a live frame whose walk scrolled makes of the last presented frame's pixels; none
    // when it scrolled nothing or the pixels cannot be kept.
    std::optional<PixelMove> liveMove(bool changed, bool force, const RenderTarget& target) const;
    // The pixel rows this live frame must redraw over the last presented one (after the move).
    RedrawRegion liveRedrawRegion(bool changed, bool force, const RenderTarget& target,
                                  const std::optional<PixelMove>& move) const;
    // Every overlay, highlight and suggestion quad of the frame.
    RedrawRegion overlayRegion() const;
    QImage drawOffscreen(const FrameBuilder& frame, int width, int height);
    FrameBuilder freshFrame() const;
    // The current context is the renderer's (adopted on first use, with its objects made).
    bool usableContext();

    std::shared_ptr<RenderContext> context_;
    std::shared_ptr<GlyphAtlas> atlas_;
    Theme theme_;
    std::optional<LinkHighlight> linkHighlight_;
    CursorLook cursorLook_;
    Float2 padding_ = defaultPadding;
    Float4 background_{0, 0, 0, 1};
    std::unique_ptr<FrameBuilder> frame_;
    std::vector<ViewportHighlight> previousHighlights_;
    bool presentedSuggestion_ = false;
    bool capturesAccessibilityText_ = false;
    TextHighlighter textHighlighter_;
    std::vector<ViewportHighlight> decorationHighlights_;
    double lastFrameCPUTime_ = 0;
    // Set by a failed frame or an offscreen walk; cleared by a presented frame.
    bool forceNextFrame_ = false;
    int mostFramesInFlight_ = 0;
    // The target of the last presented live frame, and what its overlays covered.
    std::optional<RenderTarget> presentedTarget_;
    RedrawRegion presentedOverlays_;
    int lastRedrawnRows_ = 0;
    std::size_t lastGridGlyphs_ = 0;
    RedrawRegion lastRedrawRegion_;
    std::optional<PixelMove> lastMove_;

    QOpenGLContext* glContext_ = nullptr;
    std::unique_ptr<QuadBufferRing> ring_;
    std::unique_ptr<OffscreenTarget> offscreen_;
    // The scratch framebuffer pixel moves go through.
    std::unique_ptr<OffscreenTarget> rowMoves_;
    std::unique_ptr<CellGridTexture> gridTexture_;
    // What the rectangle over the grid draws of the frame being encoded (storage kept).
    std::unique_ptr<CellGrid> grid_;
    // The cell grid program's coverage levels, made when the text gamma changes.
    PixelRules::TextGammaLevels gammaLevels_;
    std::uint32_t vertexArray_ = 0;
    // Whether this context has cleared under a scissor yet (see encode).
    bool scissoredClearMade_ = false;
};

}  // namespace TermRender
