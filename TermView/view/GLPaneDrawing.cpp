
/*
 * Puts a `PaneRenderer` behind the `PaneDrawing` interface, so the view works with plain geometry
 * and frame results instead of the renderer's own types. `create` builds the renderer first and
 * hands it to a `Drawing`, which owns the pane and forwards the view's calls to it. Two callbacks
 * run the other way: output holds go to the session, and cursor positions are kept in `cursor_`
 * until the frame's completion picks them up.
 */
#include "TermView/view/GLPaneDrawing.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "TermRender/pane/PaneRenderer.h"
#include "TermSession/session/TerminalSurfaceSession.h"
#include "TermView/view/TerminalSurfaceView.h"

namespace TermView::GLPaneDrawing {
namespace {

using TermRender::PaneRenderer;

PaneGeometry geometryOf(const PaneRenderer::Geometry& geometry) {
    return PaneGeometry{geometry.metrics, geometry.padding.x, geometry.padding.y};
}

class Drawing final : public PaneDrawing {
  public:
    // `session` must not be null: its frame source is read while the pane is being built.
    Drawing(QWidget& widget, const std::shared_ptr<TermSession::TerminalSurfaceSession>& session,
            std::unique_ptr<TermRender::TerminalRenderer> renderer)
        : pane_(widget, session->frameSource(), std::move(renderer)) {
        // The weak pointer keeps this callback from extending the session's life; once the session
        // is gone, a hold or release does nothing.
        pane_.setOutputHold(
            [weak = std::weak_ptr<TermSession::TerminalSurfaceSession>(session)](bool held) {
                if (const auto strong = weak.lock()) strong->holdOutput(held);
            });
        // The callback writes through `this`, so the object has to stay at one address; `create`
        // returns it on the heap.
        pane_.onCursorPosition =
            [this](const std::optional<TermRender::TerminalCursorPosition>& cursor) {
                cursor_ = cursor;
            };
    }

    PaneGeometry geometry() override { return geometryOf(pane_.geometry()); }
    double fontPointSize() override { return pane_.renderer().atlas()->config().pointSize; }
    // Like the font setters below, returns the geometry that results from the change, so the
    // caller can lay out its grid without asking again.
    PaneGeometry update(double scale, float paddingX, float paddingY) override {
        return geometryOf(pane_.update(scale, TermRender::Float2{paddingX, paddingY}));
    }
    PaneGeometry setFontSize(double pointSize) override {
        return geometryOf(pane_.setFontSize(pointSize));
    }
    PaneGeometry setFontFamily(const std::optional<std::string>& family) override {
        return geometryOf(pane_.setFontFamily(family));
    }
    void render(bool force, std::optional<TermRender::ViewportSuggestion> suggestion,
                Completion completion) override {
        // The pane renderer reports the cursor just before the completions of the same pass.
        pane_.render(
            force, {}, std::move(suggestion),
            [this, completion = std::move(completion)](const PaneRenderer::FrameOutcome& outcome) {
                // `cursor_` outlives a pass, so it is passed on only when this pass drew;
                // otherwise the caller would get an earlier frame's position as if it were new.
                completion(FrameResult{outcome.drawn(), outcome.suggestionPresented,
                                       outcome.drawn() ? cursor_ : std::nullopt,
                                       outcome.stickyCommand, outcome.passTime,
                                       outcome.cursorBlinks});
            });
    }
    void expectEcho() override { pane_.expectEcho(); }
    void initialize(std::function<void()> failed) override {
        pane_.initializeWhenReady(std::move(failed));
    }
    void paint(QPainter& painter, const QRegion& region) override {
        pane_.paint(painter, region);
    }
    QImage grabFrame() override { return pane_.grabFrame(); }
    void releaseDrawables() override { pane_.releaseDrawables(); }
    // Renderer buffers count as well as the pane's drawables, so this stays true while either
    // still takes memory.
    bool holdsDrawables() const override {
        return pane_.holdsDrawables() || pane_.renderer().bufferMemory() != 0;
    }
    void captureAccessibilityText(AccessibilityTextHandler handler) override {
        // The handler is set before the capture is asked for, so the capture finds this handler
        // and not the one from an earlier call.
        pane_.onAccessibilityText = std::move(handler);
        pane_.captureAccessibilityText();
    }
    void setLinkHighlight(const std::optional<TermRender::LinkHighlight>& link) override {
        pane_.setLinkHighlight(link);
    }
    void setCursorLook(const TermRender::CursorLook& look) override { pane_.setCursorLook(look); }
    void setTextHighlighter(TermRender::TerminalRenderer::TextHighlighter highlighter) override {
        pane_.setTextHighlighter(std::move(highlighter));
    }
    TermRender::TerminalRenderer::Screenshot screenshot() override { return pane_.screenshot(); }
    void renderThumbnail(int width, int height, ThumbnailCompletion completion) override {
        pane_.renderThumbnail(width, height, std::move(completion));
    }
    void setViewportSearch(std::shared_ptr<TermEngine::ViewportSearch> search) override {
        pane_.setViewportSearch(std::move(search));
    }

  private:
    PaneRenderer pane_;
    std::optional<TermRender::TerminalCursorPosition> cursor_;
};

}  // namespace

std::unique_ptr<PaneDrawing> create(
    QWidget& widget, const std::shared_ptr<TermSession::TerminalSurfaceSession>& session) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // A starting scale only, taken from the primary screen, or 1.0 when there is none; `update`
    // can give the pane another one later.
    const double scale = screen ? screen->devicePixelRatio() : 1.0;
    // Callers need to know only the view's own failure type: a `PaneRenderer::Failure` becomes
    // `rendererUnavailable`, while other exceptions pass through unchanged.
    try {
        return std::make_unique<Drawing>(widget, session,
                                         PaneRenderer::makeRenderer(defaultPointSize, scale));
    } catch (const PaneRenderer::Failure&) {
        throw TerminalSurfaceView::Failure(TerminalSurfaceView::Failure::Case::rendererUnavailable);
    }
}

}  // namespace TermView::GLPaneDrawing
