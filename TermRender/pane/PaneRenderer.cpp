/*
 * Schedules, draws and paints the frames of one terminal widget. render() merges requests into one
 * pending pass and posts it to the frame queue of the render context; runPass() draws it, repaints
 * the changed rows and hands the outcome to deliver(), which reports from the event loop. Frames
 * go through the framebuffer, or are drawn on the CPU while the common context is still being
 * made, and paint() copies from whichever image exists. Callbacks that may run later hold a weak
 * reference to self_, so they do nothing once the pane is gone.
 */
#include "TermRender/pane/PaneRenderer.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QOpenGLContext>
#include <QPainter>
#include <QRegion>
#include <QWidget>
#include <QThread>
#include <QtGlobal>
#include <cmath>

#include "TermFrame/frame/FrameSource.h"
#include "TermRender/gl/RenderContext.h"
#include "TermRender/pane/PaneFramebuffer.h"

namespace TermRender {

const char* PaneRenderer::Failure::what() const noexcept {
    return "OpenGL is unavailable";
}

std::unique_ptr<TerminalRenderer> PaneRenderer::makeRenderer(double pointSize, double scale) {
    auto renderer = TerminalRenderer::make(pointSize, scale);
    if (!renderer) throw Failure(FailureCase::openGLUnavailable);
    return renderer;
}

PaneRenderer::PaneRenderer(QWidget& widget, std::shared_ptr<TermEngine::FrameSource> source,
                           std::unique_ptr<TerminalRenderer> renderer)
    : widget_(widget),
      source_(std::move(source)),
      renderer_(std::move(renderer)),
      self_(std::make_shared<PaneRenderer*>(this)) {}

// The output hold is registered under this pane's address, so it is cleared before that address
// goes out of use. The renderer's GL objects are then released while the framebuffer's context can
// still be made current.
PaneRenderer::~PaneRenderer() {
    renderer_->context()->frames().setOutputHold(this, {});
    withContext([&] { renderer_->releaseGL(); });
}

// Runs the body with the framebuffer's context current. False means the body did not run: there is
// no framebuffer, or its context could not be made current. A body that throws skips
// doneCurrent(), so the catcher has to call it.
template <typename Body>
bool PaneRenderer::withContext(Body&& body) {
    if (!framebuffer_ || !framebuffer_->makeCurrent()) return false;
    body();
    framebuffer_->doneCurrent();
    return true;
}

void PaneRenderer::initializeGL() {
    if (!framebuffer_) framebuffer_ = PaneFramebuffer::make(renderer_->context()->commonContext());
    bool built = false;
    try {
        // The program is built now and not at the first draw, so that a context unable to build it
        // is reported here as Failure.
        built = withContext([&] { renderer_->context()->program(); });
    } catch (const RenderContext::Failure&) {
        // The exception left withContext() before its own doneCurrent(). The framebuffer exists
        // here, because the body runs only when there is one.
        framebuffer_->doneCurrent();
    }
    if (!built) {
        // Dropped so that ready() does not take the failed framebuffer for a usable one; the next
        // call tries again from the start.
        framebuffer_.reset();
        throw Failure(FailureCase::openGLUnavailable);
    }
}

// Initializes at once unless the common context is still being made, in which case it waits for
// it. The failure is passed to the callback and not thrown, since the waiting case has no caller
// left to catch it.
void PaneRenderer::initializeWhenReady(std::function<void()> failed) {
    const auto initialize = [failed = std::move(failed)](PaneRenderer& pane) {
        try {
            pane.initializeGL();
        } catch (const Failure&) {
            if (failed) failed();
        }
    };
    if (renderer_->context()->commonContextPending())
        whenContextMade(initialize);
    else
        initialize(*this);
}

void PaneRenderer::whenContextMade(std::function<void(PaneRenderer&)> made) {
    onContextMade_.push_back(std::move(made));
    // Only the first entry registers with the context; later ones share that registration and run
    // in the order they were added.
    if (onContextMade_.size() > 1) return;
    renderer_->context()->whenCommonContextMade([weak = std::weak_ptr<PaneRenderer*>(self_)] {
        const auto self = weak.lock();
        if (!self) return;
        // The list is taken out before the callbacks run, so one that calls whenContextMade()
        // again starts a fresh list and a fresh registration, and does not change the list being
        // walked.
        auto waiting = std::move((*self)->onContextMade_);
        (*self)->onContextMade_.clear();
        for (auto& made : waiting) made(**self);
    });
}

// Lets drawing and image requests make the framebuffer on first use, also after releaseDrawables()
// has dropped it.
bool PaneRenderer::ready() {
    if (framebuffer_) return true;
    try {
        initializeGL();
        return true;
    } catch (const Failure&) {
        return false;
    }
}

QSize PaneRenderer::pixelSize() const {
    const double ratio = widget_.devicePixelRatioF();
    // Rounds to the nearest pixel: a width of 333 at a ratio of 1.5 is 499.5 and becomes 500.
    // paint() and drawFrame() must both use this size, or a finished frame would not count as
    // fitting.
    return {static_cast<int>(std::lround(widget_.width() * ratio)),
            static_cast<int>(std::lround(widget_.height() * ratio))};
}

std::uint64_t PaneRenderer::currentMaskRevision() const {
    // Without a callback the revision stays 0, so the comparison in deliver() finds nothing
    // changed.
    return outputMaskRevision ? outputMaskRevision() : 0;
}

// Draws one frame with the highlights and suggestion last shown, and adds the rows that changed to
// `changed` when it is given. It draws on the CPU only while the common context is pending and no
// framebuffer exists; otherwise it makes the framebuffer if needed.
PaneRenderer::FrameResult PaneRenderer::drawFrame(bool force, QRegion* changed) {
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        qWarning("PaneRenderer: a frame drawn off the GUI thread");
    FrameResult result = FrameResult::failed;
    if (!framebuffer_ && renderer_->context()->commonContextPending())
        return drawInSoftware(changed);
    if (!ready()) {
        // The CPU frame is dropped with the failure, so paint() does not go on showing stale text
        // and fills with black.
        softwareFrame_ = QImage();
        return result;
    }
    const QSize size = pixelSize();
    if (size.isEmpty()) return result;
    withContext([&] {
        // A framebuffer made anew (first frame, new size, after a release) is drawn in full; its
        // image starts as the frame drawn on the CPU, which the screen shows until then.
        if (framebuffer_->fit(size, widget_.devicePixelRatioF(), std::move(softwareFrame_)))
            force = true;
        // fit() may have taken the image over or left it alone; either way the framebuffer's image
        // is the one painted from now on.
        softwareFrame_ = QImage();
        result = renderer_->render(*source_, framebuffer_->target(), force, shownHighlights_,
                                   shownSuggestion_, viewportSearch_.get());
        // Only a presented frame is read back, so after any other result the image keeps the last
        // one that was.
        if (result == FrameResult::presented) {
            const QRegion rows =
                framebuffer_->readBack(renderer_->lastRedrawRegion(), renderer_->lastMove());
            if (changed) *changed += rows;
        }
    });
    ++drawnFrameCount_;
    return result;
}

PaneRenderer::FrameResult PaneRenderer::drawInSoftware(QRegion* changed) {
    const QSize size = pixelSize();
    if (size.isEmpty()) return FrameResult::failed;
    // The image is reused while the size stays the same, and made anew after a resize.
    if (softwareFrame_.size() != size) softwareFrame_ = QImage(size, QImage::Format_RGB32);
    softwareFrame_.setDevicePixelRatio(widget_.devicePixelRatioF());
    if (!renderer_->renderInSoftware(*source_, softwareFrame_, shownHighlights_, shownSuggestion_,
                                     viewportSearch_.get()))
        return FrameResult::failed;
    ++drawnFrameCount_;
    // No redraw region is worked out on this path, so the whole widget counts as changed.
    if (changed) *changed += widget_.rect();
    // The GL frame that replaces this one is drawn in full (the renderer forces it).
    if (!redrawWhenMade_) {
        redrawWhenMade_ = true;
        whenContextMade([](PaneRenderer& pane) {
            pane.redrawWhenMade_ = false;
            // A pane released meanwhile draws again when it is shown.
            if (!pane.softwareFrame_.isNull())
                pane.render(true, pane.shownHighlights_, pane.shownSuggestion_, {});
        });
    }
    return FrameResult::presented;
}

void PaneRenderer::runPass() {
    // Cleared before anything is drawn, so a render() call made during this pass posts a new one
    // and is not lost.
    passPosted_ = false;
    postedUrgent_ = false;
    if (!pending_) return;
    // Read before drawing: if the mask changes while the pass runs, deliver() sees a different
    // revision and holds the text back.
    const std::uint64_t revision = currentMaskRevision();
    Pass pass = std::move(*pending_);
    pending_.reset();
    // Kept beyond the pass, because paint() and the redraw after a CPU frame draw again without a
    // request that carries them.
    shownHighlights_ = pass.highlights;
    shownSuggestion_ = pass.suggestion;
    QElapsedTimer passClock;
    passClock.start();
    QRegion changed;
    const FrameResult result = drawFrame(pass.force, &changed);
    // Onto the screen now, not at Qt's next update.
    if (!changed.isEmpty()) widget_.repaint(changed);
    // The time covers the drawing, the read-back and the repaint, in whole microseconds.
    FrameOutcome outcome{result, false, std::nullopt,
                         std::chrono::microseconds(passClock.nsecsElapsed() / 1000)};
    // The wait for an echo ends only with a frame that was drawn; after a failed pass the next one
    // is still treated as following input.
    if (pass.afterInput && outcome.drawn()) {
        sinceInput_.invalidate();
        renderer_->context()->frames().echoDrawn();
    }
    if (outcome.drawn()) {
        outcome.suggestionPresented = renderer_->presentedSuggestion();
        outcome.cursorBlinks = renderer_->cursorBlinks();
        outcome.stickyCommand = source_->stickyCommand();
    }
    deliver(std::move(pass), std::move(outcome), revision);
}

void PaneRenderer::paint(QPainter& painter, const QRegion& region) {
    // A CPU frame counts only while there is no framebuffer and only at the current pixel size.
    // When neither image fits, as after a resize, a full frame is drawn here first, so the widget
    // is not painted from an image of the wrong size.
    const bool softwareFits =
        !framebuffer_ && !softwareFrame_.isNull() && softwareFrame_.size() == pixelSize();
    if (!softwareFits && (!framebuffer_ || !framebuffer_->fits(pixelSize())))
        drawFrame(true, nullptr);
    const QImage* image = nullptr;
    // Chosen after the drawing above, which may have made the framebuffer or replaced the image.
    if (framebuffer_)
        image = &framebuffer_->image();
    else if (!softwareFrame_.isNull())
        image = &softwareFrame_;
    if (!image || image->isNull()) {
        for (const QRect& rect : region) painter.fillRect(rect, Qt::black);
        return;
    }
    const double ratio = image->devicePixelRatio();
    for (const QRect& rect : region) {
        // The region is in logical pixels and the source in device pixels: at a ratio of 2, the
        // rectangle at 10, 20 of 30 by 40 reads from 20, 40 an area of 60 by 80.
        const QRectF source(rect.x() * ratio, rect.y() * ratio, rect.width() * ratio,
                            rect.height() * ratio);
        painter.drawImage(QRectF(rect), *image, source);
    }
}

QImage PaneRenderer::grabFrame() {
    if (drawFrame(true, nullptr) != FrameResult::presented) return {};
    widget_.update();
    return framebuffer_->image().copy();
}

// The text and the cursor are taken from the renderer now, while they belong to this frame, since
// another pass may run before the queued call does. Queuing keeps the callbacks out of runPass(),
// so they may ask for new frames freely. With the widget as its context object, the call is
// dropped if the widget is destroyed first.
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
            // An empty cursor is passed on as well, so the receiver learns that this frame has
            // none.
            if (outcome.drawn() && pane.onCursorPosition) pane.onCursorPosition(cursor);
            for (const auto& completion : completions)
                if (completion) completion(outcome);
        },
        Qt::QueuedConnection);
}

// Requests made before the pass runs become one. After render(true, A) and render(false, B) a
// single forced pass draws B, and both completions get its outcome. Force and afterInput stay set
// once set, highlights and suggestion come from the last call, and completions add up.
void PaneRenderer::render(bool force, std::vector<ViewportHighlight> highlights,
                          std::optional<ViewportSuggestion> suggestion, Completion completion) {
    if (!pending_) pending_.emplace();
    pending_->force = pending_->force || force;
    pending_->highlights = std::move(highlights);
    pending_->suggestion = std::move(suggestion);
    pending_->completions.push_back(std::move(completion));
    pending_->afterInput = pending_->afterInput || echoAwaited();
    postPass(echoAwaited());
}

bool PaneRenderer::echoAwaited() const {
    // The clock runs from expectEcho() until a frame after input is drawn, and an echo later than
    // the wait no longer makes a pass urgent.
    return sinceInput_.isValid() && sinceInput_.elapsed() < FrameQueue::echoWait.count();
}

void PaneRenderer::expectEcho() {
    sinceInput_.start();
    renderer_->context()->frames().awaitEcho(this);
    // A pass already waiting must not wait behind the other panes either.
    if (pending_) postPass(true);
}

void PaneRenderer::setOutputHold(std::function<void(bool held)> hold) {
    renderer_->context()->frames().setOutputHold(this, std::move(hold));
}

void PaneRenderer::postPass(bool urgent) {
    // A pass already posted is enough unless this one is urgent and that one was not; then a
    // second is posted to run ahead. Two plain requests give one post, and a plain one followed by
    // an urgent one gives two.
    if (passPosted_ && (postedUrgent_ || !urgent)) return;
    passPosted_ = true;
    postedUrgent_ = urgent;
    // A pass posted earlier and overtaken finds nothing pending and does nothing.
    renderer_->context()->frames().post(this, urgent, [weak = std::weak_ptr<PaneRenderer*>(self_)] {
        if (auto self = weak.lock()) (*self)->runPass();
    });
}

void PaneRenderer::releaseDrawables() {
    // Everything of the pane's own goes: the renderer's GL objects and frame caches, the
    // framebuffer, the image, the surface and a context of its own. The next pass makes them
    // anew.
    withContext([&] { renderer_->releaseGL(); });
    framebuffer_.reset();
    softwareFrame_ = QImage();
    // The waiting pass is answered as failed, so its completions are still called. A post already
    // in the queue then finds nothing pending, unless render() has been called again by that time.
    if (pending_) {
        Pass pass = std::move(*pending_);
        pending_.reset();
        deliver(std::move(pass), {FrameResult::failed, false, std::nullopt}, currentMaskRevision());
    }
}

// Null when GL is not available, besides what the renderer itself answers.
QImage PaneRenderer::renderImage(int width, int height) {
    QImage image;
    if (ready()) withContext([&] { image = renderer_->renderImage(*source_, width, height); });
    return image;
}

// The image is drawn before this returns, but the completion is always called later from the event
// loop, with no value for a size below 1 by 1 or a null image. It is not called if the pane is
// gone by then.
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

// Without GL the answer is a default-made screenshot.
TerminalRenderer::Screenshot PaneRenderer::screenshot() {
    TerminalRenderer::Screenshot shot;
    if (ready()) withContext([&] { shot = renderer_->screenshot(*source_); });
    return shot;
}

PaneRenderer::Geometry PaneRenderer::geometry() const {
    return {renderer_->metrics(), renderer_->padding()};
}

// Sets the padding and the scale while family, ligatures and point size stay as the atlas has
// them. The returned geometry is read after both changes, so callers can lay out their grid from
// it.
PaneRenderer::Geometry PaneRenderer::update(double scale, Float2 padding) {
    renderer_->setPadding(padding);
    const GlyphAtlas::FontConfig config = renderer_->atlas()->config();
    renderer_->setFont(config.family, config.ligatures, config.pointSize, scale);
    return geometry();
}

PaneRenderer::Geometry PaneRenderer::setFontSize(double pointSize) {
    const GlyphAtlas::FontConfig config = renderer_->atlas()->config();
    // The scale is read from the widget each time, so a font change also picks up the ratio of the
    // screen it is on now.
    renderer_->setFont(config.family, config.ligatures, pointSize, widget_.devicePixelRatioF());
    return geometry();
}

PaneRenderer::Geometry PaneRenderer::setFontFamily(const std::optional<std::string>& family) {
    const GlyphAtlas::FontConfig config = renderer_->atlas()->config();
    renderer_->setFont(family, config.ligatures, config.pointSize, widget_.devicePixelRatioF());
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

// Kept as a shared pointer because the renderer gets a plain one for each frame. No pass is posted
// here, so the change shows with the next frame drawn; null draws without a search.
void PaneRenderer::setViewportSearch(std::shared_ptr<TermEngine::ViewportSearch> search) {
    viewportSearch_ = std::move(search);
}

}  // namespace TermRender
