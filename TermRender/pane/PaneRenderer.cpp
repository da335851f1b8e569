#include "TermRender/pane/PaneRenderer.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QThread>
#include <QtGlobal>
#include <cmath>

#include "TermFrame/frame/FrameSource.h"
#include "TermRender/gl/RenderContext.h"

namespace TermRender {

const char* PaneRenderer::Failure::what() const noexcept {
    return "OpenGL is unavailable";
}

std::unique_ptr<TerminalRenderer> PaneRenderer::makeRenderer(double pointSize, double scale) {
    auto renderer = TerminalRenderer::make(pointSize, scale);
    if (!renderer) throw Failure(FailureCase::openGLUnavailable);
    return renderer;
}

PaneRenderer::PaneRenderer(QOpenGLWidget& widget, std::shared_ptr<TermEngine::FrameSource> source,
                           std::unique_ptr<TerminalRenderer> renderer)
    : widget_(widget),
      source_(std::move(source)),
      renderer_(std::move(renderer)),
      self_(std::make_shared<PaneRenderer*>(this)) {
    QSurfaceFormat format = widget_.format();
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    widget_.setFormat(format);
    // A pass that finds nothing changed draws nothing: the last frame must stay in place.
    widget_.setUpdateBehavior(QOpenGLWidget::PartialUpdate);
}

PaneRenderer::~PaneRenderer() {
    withContext([&] { renderer_->releaseGL(); });
}

template <typename Body>
bool PaneRenderer::withContext(Body&& body) {
    QOpenGLContext* context = widget_.context();
    if (!context || !context->isValid()) return false;
    widget_.makeCurrent();
    body();
    widget_.doneCurrent();
    return true;
}

void PaneRenderer::initializeGL() {
    // The renderer's objects belong to this context: free them before it goes (a widget moved
    // to another window gets a new context and a new initializeGL).
    QObject::connect(widget_.context(), &QOpenGLContext::aboutToBeDestroyed, &widget_,
                     [weak = std::weak_ptr<PaneRenderer*>(self_)] {
                         if (auto self = weak.lock())
                             (*self)->withContext([&] { (*self)->renderer_->releaseGL(); });
                     });
    try {
        renderer_->context()->program();
    } catch (const RenderContext::Failure&) {
        throw Failure(FailureCase::openGLUnavailable);
    }
    forceNextPaint_ = true;
}

void PaneRenderer::resizeGL(int /*width*/, int /*height*/) {
    forceNextPaint_ = true;
}

TerminalRenderer::RenderTarget PaneRenderer::target() const {
    const double ratio = widget_.devicePixelRatioF();
    return {widget_.defaultFramebufferObject(),
            static_cast<int>(std::lround(widget_.width() * ratio)),
            static_cast<int>(std::lround(widget_.height() * ratio))};
}

std::uint64_t PaneRenderer::currentMaskRevision() const {
    return outputMaskRevision ? outputMaskRevision() : 0;
}

PaneRenderer::FrameResult PaneRenderer::paintGL() {
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        qWarning("PaneRenderer::paintGL called off the GUI thread");
    const std::uint64_t revision = currentMaskRevision();
    std::optional<Pass> pass = std::move(pending_);
    pending_.reset();
    if (pass) {
        shownHighlights_ = pass->highlights;
        shownSuggestion_ = pass->suggestion;
    }
    // A paint Qt started on its own redraws in full: the framebuffer may be new.
    const bool force = !pass || pass->force || forceNextPaint_;
    forceNextPaint_ = false;
    const FrameResult result = renderer_->render(*source_, target(), force, shownHighlights_,
                                                 shownSuggestion_, viewportSearch_.get());
    if (pass) {
        FrameOutcome outcome{result, false, std::nullopt};
        if (outcome.drawn()) {
            outcome.suggestionPresented = renderer_->presentedSuggestion();
            outcome.stickyCommand = source_->stickyCommand();
        }
        deliver(std::move(*pass), std::move(outcome), revision);
    }
    return result;
}

void PaneRenderer::deliver(Pass pass, FrameOutcome outcome, std::uint64_t revision) {
    std::optional<TerminalTextSnapshot> text;
    std::optional<TerminalCursorPosition> cursor;
    if (outcome.drawn()) {
        text = renderer_->accessibilitySnapshot();
        cursor = renderer_->cursorPosition();
    }
    QMetaObject::invokeMethod(
        &widget_,
        [weak = std::weak_ptr<PaneRenderer*>(self_), completions = std::move(pass.completions),
         outcome, revision, text = std::move(text), cursor] {
            auto self = weak.lock();
            if (!self) return;
            PaneRenderer& pane = **self;
            // Output excluded while the pass ran never reaches accessibility clients.
            if (text && pane.onAccessibilityText && pane.currentMaskRevision() == revision)
                pane.onAccessibilityText(*text);
            if (outcome.drawn() && pane.onCursorPosition) pane.onCursorPosition(cursor);
            for (const auto& completion : completions)
                if (completion) completion(outcome);
        },
        Qt::QueuedConnection);
}

void PaneRenderer::render(bool force, std::vector<ViewportHighlight> highlights,
                          std::optional<ViewportSuggestion> suggestion, Completion completion) {
    if (!pending_) pending_.emplace();
    pending_->force = pending_->force || force;
    pending_->highlights = std::move(highlights);
    pending_->suggestion = std::move(suggestion);
    pending_->completions.push_back(std::move(completion));
    widget_.update();
}

void PaneRenderer::releaseDrawables() {
    withContext([&] { renderer_->reset(); });
    forceNextPaint_ = true;
    if (pending_) {
        Pass pass = std::move(*pending_);
        pending_.reset();
        deliver(std::move(pass), {FrameResult::failed, false, std::nullopt}, currentMaskRevision());
    }
}

QImage PaneRenderer::renderImage(int width, int height) {
    QImage image;
    withContext([&] { image = renderer_->renderImage(*source_, width, height); });
    return image;
}

void PaneRenderer::renderThumbnail(int width, int height, ThumbnailCompletion completion) {
    std::optional<QImage> thumbnail;
    if (width >= 1 && height >= 1) {
        QImage image = renderImage(width, height);
        if (!image.isNull()) thumbnail = std::move(image);
    }
    QMetaObject::invokeMethod(
        &widget_,
        [weak = std::weak_ptr<PaneRenderer*>(self_), completion = std::move(completion),
         thumbnail = std::move(thumbnail)] {
            if (weak.lock() && completion) completion(thumbnail);
        },
        Qt::QueuedConnection);
}

TerminalRenderer::Screenshot PaneRenderer::screenshot() {
    TerminalRenderer::Screenshot shot;
    withContext([&] { shot = renderer_->screenshot(*source_); });
    return shot;
}

PaneRenderer::Geometry PaneRenderer::geometry() const {
    return {renderer_->metrics(), renderer_->padding()};
}

PaneRenderer::Geometry PaneRenderer::update(double scale, Float2 padding) {
    renderer_->setPadding(padding);
    const GlyphAtlas::FontConfig config = renderer_->atlas()->config();
    renderer_->setFont(config.family, config.ligatures, config.pointSize, scale);
    return geometry();
}

PaneRenderer::Geometry PaneRenderer::setFontSize(double pointSize) {
    const GlyphAtlas::FontConfig config = renderer_->atlas()->config();
    renderer_->setFont(config.family, config.ligatures, pointSize, widget_.devicePixelRatioF());
    return geometry();
}

void PaneRenderer::captureAccessibilityText() {
    renderer_->setCapturesAccessibilityText(true);
}

void PaneRenderer::setLinkHighlight(const std::optional<LinkHighlight>& link) {
    renderer_->setLinkHighlight(link);
}

void PaneRenderer::setTextHighlighter(TerminalRenderer::TextHighlighter highlighter) {
    renderer_->setTextHighlighter(std::move(highlighter));
}

void PaneRenderer::setTheme(const Theme& theme) {
    renderer_->setTheme(theme);
}

void PaneRenderer::setViewportSearch(std::shared_ptr<TermEngine::ViewportSearch> search) {
    viewportSearch_ = std::move(search);
}

}  // namespace TermRender
