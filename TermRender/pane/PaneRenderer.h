#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <chrono>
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

class QPainter;
class QRegion;
class QWidget;

namespace TermEngine {
class FrameSource;
}  // namespace TermEngine

namespace TermRender {

class PaneFramebuffer;

// Connects a pane's view to its renderer. The renderer draws the pane's frames in the process's
// shared OpenGL context (one of the pane's own when that is older than 3.3) into an offscreen
// framebuffer of the view's pixel size; the rows each frame redrew are read back into the pane's frame image, and
// the view's paint event paints from that image. The window's raster backing store then puts
// only the redrawn rows on screen, and overlays, exposures and moves over the pane cost no GL
// work at all. With a software rasteriser the read-back is a copy within main memory. Until the
// shared context is made (a worker loads the driver at start-up), frames are drawn in full on the
// CPU into an image of their own, and a forced pass once it is made replaces them.
//
// Frames: the view asks for a pass with render(); the pass runs soon after on the GUI thread
// (a posted call, never within render()) and puts its rows on screen at once; its results come
// back on the GUI thread after it, through the callbacks and the completion. At most one pass is
// pending: a request made while one is pending joins it (force is or-ed, the newer highlights
// and suggestion win, every completion is called). A paint Qt starts on its own paints the kept
// image; when the image does not fit the widget (first paint, resize, released drawables) it
// first redraws the current frame in full and calls nothing back.
//
// In the view's widget:
//     void paintEvent(QPaintEvent* event) override {
//         QPainter painter(this);
//         pane->paint(painter, event->region());
//     }
// and on each tick with output pending and no pass in flight:
//     pane->render(force, highlights, suggestion, [](const FrameOutcome& outcome) { ... });
// An outcome of `failed` means nothing reached the screen: ask for another pass (it is drawn in
// full) rather than waiting for the next output.
//
// Invariants: the image holds exactly what the framebuffer holds after the last frame (a pass
// that finds nothing changed leaves both in place); a frame's text reaches onAccessibilityText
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
    // shows a command's output. `passTime` is how long the pass held the GUI thread: the
    // drawing, the read-back (which waits for the rasteriser) and the repaint.
    struct FrameOutcome {
        FrameResult result = FrameResult::unchanged;
        bool suggestionPresented = false;
        std::optional<TermEngine::StickyCommand> stickyCommand;
        std::chrono::microseconds passTime{0};
        // A presented frame's cursor asks to blink (TerminalRenderer::cursorBlinks).
        bool cursorBlinks = false;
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

    // The widget must outlive this object.
    PaneRenderer(QWidget& widget, std::shared_ptr<TermEngine::FrameSource> source,
                 std::unique_ptr<TerminalRenderer> renderer);
    // Frees the renderer's GL objects in its context.
    ~PaneRenderer();
    PaneRenderer(const PaneRenderer&) = delete;
    PaneRenderer& operator=(const PaneRenderer&) = delete;

    // ---- The widget's hooks ----
    // Makes the context and builds the shared program in it (once; later calls only answer).
    // Throws Failure when OpenGL 3.3 core is not available or the shaders do not build.
    void initializeGL();
    // initializeGL now, or once the process's GL context is made when that is still under way
    // (the pane draws on the CPU meanwhile); `failed` is called on the GUI thread, at once or
    // later, when it throws.
    void initializeWhenReady(std::function<void()> failed);
    // Paints the frame image into the region (logical pixels of the widget); see the class
    // comment for a paint that finds the image not fitting. Black where nothing can be drawn.
    void paint(QPainter& painter, const QRegion& region);
    // The current frame redrawn in full, in device pixels (as the screen shows it afterwards);
    // null when it cannot be drawn.
    QImage grabFrame();
    // Frames drawn since construction, passes and Qt's own paints alike.
    std::uint64_t drawnFrameCount() const { return drawnFrameCount_; }

    // ---- Geometry and configuration ----
    Geometry geometry() const;
    // New padding, and the current family, ligatures and point size at the new scale (the atlas
    // stays when the scale is unchanged).
    Geometry update(double scale, Float2 padding);
    // The current family and ligatures at a new point size, at the widget's device pixel ratio.
    Geometry setFontSize(double pointSize);
    // Another family (none: the terminal's own font) at the current size and ligatures.
    Geometry setFontFamily(const std::optional<std::string>& family);
    // Turns on the capture of each frame's text (there is no call that turns it off).
    void captureAccessibilityText();
    void setLinkHighlight(const std::optional<LinkHighlight>& link);
    void setTextHighlighter(TerminalRenderer::TextHighlighter highlighter);
    void setTheme(const Theme& theme);
    // How later passes draw the cursor (a change redraws its rows in the next pass).
    void setCursorLook(const CursorLook& look) { renderer_->setCursorLook(look); }
    // The search whose matches in the viewport every following pass highlights (none: no
    // search). The next pass draws when the matches it finds differ from those on screen.
    void setViewportSearch(std::shared_ptr<TermEngine::ViewportSearch> search);

    // ---- Frames ----
    // Queues one pass and asks the widget to paint. Passes of every pane run in the shared
    // context's frame queue: a pass asked for soon after expectEcho() goes ahead of the others,
    // and while another pane is typed into this pane's passes are paced (FrameQueue).
    void render(bool force, std::vector<ViewportHighlight> highlights,
                std::optional<ViewportSuggestion> suggestion, Completion completion);
    // Typed input was sent to the pane: until a pass asked for after it has drawn (or the frame
    // queue's echo wait has passed) this pane's passes are urgent and other panes' wait.
    void expectEcho();
    // How this pane's output is held while another pane awaits its echo (EchoOutputHold).
    void setOutputHold(std::function<void(bool held)> hold);
    bool passPending() const { return pending_.has_value(); }
    // The pane was hidden or occluded: waits for the frames in flight and drops everything the
    // pane holds for drawing (GL objects, frame caches, the framebuffer, the image, its surface
    // and its context when it has one of its own); the next pass makes them anew and draws in
    // full. A pending pass completes as
    // failed (nothing was presented), so the next is forced.
    void releaseDrawables();
    // The framebuffer, its image and surface, or a frame drawn on the CPU, exist (between the
    // first frame and a release).
    bool holdsDrawables() const { return framebuffer_ != nullptr || !softwareFrame_.isNull(); }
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
        // Asked for after typed input: it draws the echo.
        bool afterInput = false;
    };

    std::uint64_t currentMaskRevision() const;
    // The widget's size in device pixels.
    QSize pixelSize() const;
    // Runs the pending pass.
    void runPass();
    // Posts the pending pass in the frame queue (again when it must now go ahead).
    void postPass(bool urgent);
    bool echoAwaited() const;
    // Draws one frame into the framebuffer and the image; the rows it put in the image, in the
    // widget's logical pixels, are added to `changed`.
    FrameResult drawFrame(bool force, QRegion* changed);
    // Draws the frame in full on the CPU into the software frame, while the GL context is being
    // made; a pass forced once it is made replaces it.
    FrameResult drawInSoftware(QRegion* changed);
    // Asks for `made` to run (on the GUI thread, at most once while it waits) once the GL
    // context is made.
    void whenContextMade(std::function<void(PaneRenderer&)> made);
    void deliver(Pass pass, FrameOutcome outcome, std::uint64_t revision);
    // The context is made (once it could be); false when OpenGL is unavailable.
    bool ready();
    // Runs body with the renderer's context current; false when there is no usable context.
    template <typename Body>
    bool withContext(Body&& body);

    QWidget& widget_;
    std::shared_ptr<TermEngine::FrameSource> source_;
    std::unique_ptr<TerminalRenderer> renderer_;
    std::shared_ptr<TermEngine::ViewportSearch> viewportSearch_;
    std::optional<Pass> pending_;
    // What the last pass showed besides the frame, for repaints Qt starts on its own.
    std::vector<ViewportHighlight> shownHighlights_;
    std::optional<ViewportSuggestion> shownSuggestion_;
    // The offscreen framebuffer, its context and the image read back from it.
    std::unique_ptr<PaneFramebuffer> framebuffer_;
    // The last frame drawn on the CPU, shown until the framebuffer has a frame; null otherwise.
    QImage softwareFrame_;
    // What runs once the GL context is made, while a callback is registered for it.
    std::vector<std::function<void(PaneRenderer&)>> onContextMade_;
    // A pass that replaces the software frame is asked for once the context is made.
    bool redrawWhenMade_ = false;
    bool passPosted_ = false;
    bool postedUrgent_ = false;
    QElapsedTimer sinceInput_;
    std::uint64_t drawnFrameCount_ = 0;
    // Callbacks queued on the GUI thread hold this weakly and do nothing once it is gone.
    std::shared_ptr<PaneRenderer*> self_;
};

}  // namespace TermRender
