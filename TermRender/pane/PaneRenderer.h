#pragma once

#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "TermFrame/frame/FrameFeatures.h"
#include "TermRender/atlas/GlyphAtlas.h"
#include "TermRender/gl/TerminalRenderer.h"
#include "TermRender/overlay/ViewportHighlight.h"
#include "TermRender/overlay/ViewportSuggestion.h"
#include "TermRender/records/LinkHighlight.h"
#include "TermRender/records/Vectors.h"
#include "TermRender/text/TerminalCursorPosition.h"
#include "TermRender/text/TerminalTextSnapshot.h"
#include "common/CaseFailure.h"

class QOpenGLWidget;

namespace TermEngine {
class FrameSource;
}  // namespace TermEngine

namespace TermRender {

// Connects a pane's view to its renderer. The view owns a QOpenGLWidget and forwards the
// widget's initializeGL, resizeGL and paintGL here; the pane renderer draws the pane's frames
// into the widget's framebuffer with its TerminalRenderer.
//
// Frames: the view asks for a pass with render(); the pass runs in the widget's next paintGL
// (Qt's OpenGL widgets draw on the GUI thread) and its results come back on the GUI thread
// after it, through the callbacks and the completion. At most one pass is pending: a request
// made while one is pending joins it (force is or-ed, the newer highlights and suggestion win,
// every completion is called). A paintGL that Qt starts on its own (exposure, resize) redraws
// the current frame in full and calls nothing back.
//
// In the view's widget:
//     void initializeGL() override { pane->initializeGL(); }  // may throw PaneRenderer::Failure
//     void resizeGL(int w, int h) override { pane->resizeGL(w, h); }
//     void paintGL() override { pane->paintGL(); }
// and on each tick with output pending and no pass in flight:
//     pane->render(force, highlights, suggestion, [](const FrameOutcome& outcome) { ... });
// An outcome of `failed` means nothing reached the screen: ask for another pass (it is drawn in
// full) rather than waiting for the next output.
//
// Invariants: the widget keeps its framebuffer's contents between paints (so a pass that finds
// nothing changed leaves the last frame on screen); a frame's text reaches onAccessibilityText
// only when the output-mask revision did not change between the start of its pass and the
// delivery; after a failed pass the next pass draws in full.
class PaneRenderer final {
  public:
    // The cell metrics of the current atlas and the padding around the grid.
    struct Geometry {
        GlyphAtlas::Metrics metrics;
        Float2 padding;
        bool operator==(const Geometry&) const = default;
    };

    using FrameResult = TerminalRenderer::FrameResult;
    // What one pass did; `suggestionPresented` is true only for a presented frame showing an
    // inline suggestion, and `stickyCommand` is present only for a presented frame whose top row
    // shows a command's output.
    struct FrameOutcome {
        FrameResult result = FrameResult::unchanged;
        bool suggestionPresented = false;
        std::optional<TermEngine::StickyCommand> stickyCommand;
        bool drawn() const { return result == FrameResult::presented; }
        bool operator==(const FrameOutcome&) const = default;
    };
    using Completion = std::function<void(const FrameOutcome&)>;
    using AccessibilityTextHandler = std::function<void(const TerminalTextSnapshot&)>;
    using CursorPositionHandler = std::function<void(const std::optional<TerminalCursorPosition>&)>;

    enum class FailureCase { openGLUnavailable };
    class Failure : public OmbryCommon::CaseFailure<FailureCase> {
      public:
        explicit Failure(FailureCase failureCase) : CaseFailure(failureCase) {}
        const char* what() const noexcept override;  // "OpenGL is unavailable"
    };

    // The renderer for a pane: the shared context's default font at the point size and scale.
    // Throws Failure when there is no render context.
    static std::unique_ptr<TerminalRenderer> makeRenderer(double pointSize, double scale);

    // Sets the widget up for the renderer: an OpenGL 3.3 core format (before the widget is first
    // shown) and framebuffer contents kept between paints. The widget must outlive this object.
    PaneRenderer(QOpenGLWidget& widget, std::shared_ptr<TermEngine::FrameSource> source,
                 std::unique_ptr<TerminalRenderer> renderer);
    // Frees the renderer's GL objects in the widget's context.
    ~PaneRenderer();
    PaneRenderer(const PaneRenderer&) = delete;
    PaneRenderer& operator=(const PaneRenderer&) = delete;

    // ---- The widget's hooks ----
    // Builds the shared program in the widget's context. Throws Failure when OpenGL 3.3 core is
    // not available or the shaders do not build.
    void initializeGL();
    void resizeGL(int width, int height);
    // Runs the pending pass, or redraws the current frame in full when none is pending.
    FrameResult paintGL();

    // ---- Geometry and configuration ----
    Geometry geometry() const;
    // New padding, and the current family, ligatures and point size at the new scale (the atlas
    // stays when the scale is unchanged).
    Geometry update(double scale, Float2 padding);
    // The current family and ligatures at a new point size, at the widget's device pixel ratio.
    Geometry setFontSize(double pointSize);
    // Turns on the capture of each frame's text (there is no call that turns it off).
    void captureAccessibilityText();
    void setLinkHighlight(const std::optional<LinkHighlight>& link);
    void setTextHighlighter(TerminalRenderer::TextHighlighter highlighter);
    void setTheme(const Theme& theme);
    // The search whose matches in the viewport every following pass highlights (none: no
    // search). The next pass draws when the matches it finds differ from those on screen.
    void setViewportSearch(std::shared_ptr<TermEngine::ViewportSearch> search);

    // ---- Frames ----
    // Queues one pass and asks the widget to paint.
    void render(bool force, std::vector<ViewportHighlight> highlights,
                std::optional<ViewportSuggestion> suggestion, Completion completion);
    bool passPending() const { return pending_.has_value(); }
    // The pane was hidden or occluded: waits for the frames in flight and drops the frame
    // buffers. A pending pass completes as failed (nothing was presented), so the next is forced.
    void releaseDrawables();
    // Offscreen drawings in the widget's context; they never disturb live frames.
    QImage renderImage(int width, int height);
    TerminalRenderer::Screenshot screenshot();
    // The pane's current frame at the pixel size, drawn offscreen in the widget's context and
    // handed to the completion on the GUI thread afterwards (never within this call); none when
    // a size is below 1 or the draw fails. Nothing is called once the renderer is gone.
    using ThumbnailCompletion = std::function<void(std::optional<QImage>)>;
    void renderThumbnail(int width, int height, ThumbnailCompletion completion);

    TerminalRenderer& renderer() { return *renderer_; }
    const TerminalRenderer& renderer() const { return *renderer_; }
    TermEngine::FrameSource& source() { return *source_; }

    // Set by the view, called on the GUI thread after a presented frame.
    AccessibilityTextHandler onAccessibilityText;
    CursorPositionHandler onCursorPosition;
    // The output-mask revision of what is drawn (the mask of outputs excluded from sharing); absent
    // means there is no such mask and the revision is always 0.
    std::function<std::uint64_t()> outputMaskRevision;

  private:
    struct Pass {
        bool force = false;
        std::vector<ViewportHighlight> highlights;
        std::optional<ViewportSuggestion> suggestion;
        std::vector<Completion> completions;
    };

    std::uint64_t currentMaskRevision() const;
    TerminalRenderer::RenderTarget target() const;
    void deliver(Pass pass, FrameOutcome outcome, std::uint64_t revision);
    // Runs body with the widget's context current; false when the widget has no valid context.
    template <typename Body>
    bool withContext(Body&& body);

    QOpenGLWidget& widget_;
    std::shared_ptr<TermEngine::FrameSource> source_;
    std::unique_ptr<TerminalRenderer> renderer_;
    std::shared_ptr<TermEngine::ViewportSearch> viewportSearch_;
    std::optional<Pass> pending_;
    // What the last pass showed besides the frame, for repaints Qt starts on its own.
    std::vector<ViewportHighlight> shownHighlights_;
    std::optional<ViewportSuggestion> shownSuggestion_;
    // The widget's framebuffer was remade (resize) or the frames were dropped.
    bool forceNextPaint_ = false;
    // Callbacks queued on the GUI thread hold this weakly and do nothing once it is gone.
    std::shared_ptr<PaneRenderer*> self_;
};

}  // namespace TermRender
