// The surface view's construction, frame tick, visibility, drawing resources, grid, font,
// drops, toasts and failure notices.

#include "TermView/view/TerminalSurfaceView.h"

#include <malloc.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleHints>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "TermRender/gl/TerminalRenderer.h"
#include "TermSession/session/SurfaceFailureSignal.h"
#include "TermView/input/CompositionOverlay.h"
#include "TermView/keyboard/KeyMapping.h"
#include "TermView/links/LinkOpener.h"
#include "TermView/view/FrameTick.h"
#include "TermView/view/GLPaneDrawing.h"
#include "TermView/view/TerminalViewAccessible.h"
#include "TermView/view/ToastReadingTime.h"
#include "TermView/view/ViewPrompts.h"
#include "common/UnseenHandOff.h"

namespace TermView {
namespace {

const char* failureSentence(TerminalSurfaceView::Failure::Case failureCase) {
    switch (failureCase) {
        case TerminalSurfaceView::Failure::Case::rendererUnavailable:
            return "OpenGL is unavailable";
        case TerminalSurfaceView::Failure::Case::inputUnavailable:
            return "Terminal input is unavailable";
    }
    return "The terminal view could not be created";
}

// Posts work from any thread to the main thread, after the delay; it runs only while the view
// lives. The work passes through Qt's event queue, whose lock the thread sanitizer cannot see:
// the hand-off is marked for it on the application object, the queue's owner.
void onMainThread(const QPointer<TerminalSurfaceView>& view,
                  std::function<void(TerminalSurfaceView&)> work, int delayMilliseconds = 0) {
    QCoreApplication* application = QCoreApplication::instance();
    OmbryCommon::handOffSent(application);
    OmbryCommon::UnrecordedAccesses closureBuiltForQt;
    QMetaObject::invokeMethod(
        application,
        [application, view, work = std::move(work), delayMilliseconds] {
            OmbryCommon::handOffReceived(application);
            if (delayMilliseconds == 0) {
                if (view) work(*view);
                return;
            }
            QTimer::singleShot(delayMilliseconds, application, [view, work] {
                if (view) work(*view);
            });
        },
        Qt::QueuedConnection);
}

}  // namespace

TerminalSurfaceView::Failure::Failure(Case failureCase)
    : CaseFailure(failureCase), message_(failureSentence(failureCase)) {}

TerminalSurfaceView::TerminalSurfaceView(
    std::shared_ptr<TermSession::TerminalSurfaceSession> session, QWidget* parent)
    : QWidget(parent), session_(std::move(session)) {
    drawing_ = GLPaneDrawing::create(*this, session_);
    construct();
}

TerminalSurfaceView::TerminalSurfaceView(
    std::shared_ptr<TermSession::TerminalSurfaceSession> session,
    std::unique_ptr<PaneDrawing> drawing, QWidget* parent)
    : QWidget(parent), session_(std::move(session)), drawing_(std::move(drawing)) {
    construct();
}

TerminalSurfaceView::~TerminalSurfaceView() {
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
}

void TerminalSurfaceView::construct() {
    if (!drawing_) throw Failure(Failure::Case::rendererUnavailable);
    geo_ = drawing_->geometry();
    fontPointSize_ = drawing_->fontPointSize();
    selection_ = session_->makeSelectionController();
    mouse_ = session_->makeMouseReporter();
    if (!selection_ || !mouse_) throw Failure(Failure::Case::inputUnavailable);
    const int doubleClickMilliseconds = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    selection_->repeatIntervalNanos =
        static_cast<std::uint64_t>(std::max(doubleClickMilliseconds, 0)) * 1'000'000ULL;
    linkOpener_ = std::make_shared<LinkOpener>();
    prompts_ = std::make_shared<ViewPrompts>();
    accessibilityText_ = TermRender::TerminalTextSnapshot::empty();
    TerminalViewAccessible::install();
    resize(960, 600);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setCursor(Qt::IBeamCursor);

    linkLabel_ = new QLabel(this);
    QFont labelFont = font();
    labelFont.setPointSizeF(11);
    labelFont.setWeight(QFont::Medium);
    linkLabel_->setFont(labelFont);
    // A style sheet turns the palette fill off: the sheet paints the rounded background itself
    // (without it the text lay bare over the terminal, dark on dark).
    linkLabel_->setStyleSheet(
        "QLabel { background-color: palette(window); color: palette(window-text); "
        "border-radius: 5px; }");
    linkLabel_->hide();
    toastHide_ = new QTimer(this);
    toastHide_->setSingleShot(true);
    QObject::connect(toastHide_, &QTimer::timeout, linkLabel_, &QLabel::hide);
    gpuRelease_ = new QTimer(this);
    gpuRelease_->setSingleShot(true);
    QObject::connect(gpuRelease_, &QTimer::timeout, this, [this] { releaseGPUResources(); });
    drawSoonTimer_ = new QTimer(this);
    drawSoonTimer_->setSingleShot(true);
    drawSoonTimer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(drawSoonTimer_, &QTimer::timeout, this, [this] { renderTick(); });
    cursorBlinkTimer_ = new QTimer(this);
    cursorBlinkTimer_->setSingleShot(true);
    QObject::connect(cursorBlinkTimer_, &QTimer::timeout, this, [this] { updateCursorLook(); });
    autoscrollTimer_ = new QTimer(this);
    QObject::connect(autoscrollTimer_, &QTimer::timeout, this, [this] { autoscrollTick(); });

    const QPointer<TerminalSurfaceView> self(this);
    failureSignal_ = TermSession::SurfaceFailureSignal::create(
        [self](std::function<void()> deliver) {
            onMainThread(
                self, [deliver = std::move(deliver)](TerminalSurfaceView&) { deliver(); },
                failureCoalesceMilliseconds);
        },
        [self](TermSession::SurfaceFailures failures) {
            if (self) self->deliverFailures(failures.rawValue);  // on the main thread already
        });
    session_->setFailureHandlers(
        [signal = std::weak_ptr(failureSignal_)] {
            if (const auto live = signal.lock()) live->noteInputRejected();
        },
        [signal = std::weak_ptr(failureSignal_)](std::int32_t) {
            if (const auto live = signal.lock()) live->noteExitObservationFailed();
        });
    session_->needsRender().setRaise(
        [self] { onMainThread(self, [](TerminalSurfaceView& view) { view.engineChanged(); }); });
}

bool TerminalSurfaceView::isFrameTickRunning() const {
    return frameTick_ && !frameTick_->isPaused();
}

bool TerminalSurfaceView::isSurfaceVisible() const {
    const QWidget* top = window();
    const QWindow* handle = top ? top->windowHandle() : nullptr;
    return isVisible() && handle && handle->isExposed() && !top->isMinimized();
}

double TerminalSurfaceView::backingScale() const {
    if (window() && window()->windowHandle()) return devicePixelRatioF();
    // Not in a window yet: the screen it is to show on, as its renderer was made for.
    if (const QScreen* shownOn = screen()) return shownOn->devicePixelRatio();
    return 2.0;
}

// ---- Frames ----

void TerminalSurfaceView::setForceFrame(bool force) {
    forceFrame_ = force;
    if (force) resumeDisplayLink();
}

void TerminalSurfaceView::requestRender() {
    session_->needsRender().signal();
}

void TerminalSurfaceView::redrawAll() {
    setForceFrame(true);
    requestRender();
}

void TerminalSurfaceView::setTextHighlighter(
    TermRender::TerminalRenderer::TextHighlighter highlighter) {
    drawing_->setTextHighlighter(std::move(highlighter));
    setForceFrame(true);
    requestRender();
}

void TerminalSurfaceView::setViewportSearch(std::shared_ptr<TermEngine::ViewportSearch> search) {
    drawing_->setViewportSearch(std::move(search));
    setForceFrame(true);
    requestRender();
}

void TerminalSurfaceView::resumeDisplayLink() {
    if (frameTick_ && frameTick_->isPaused() && isSurfaceVisible()) {
        idleTicks_ = 0;
        frameTick_->resume();
    }
}

bool TerminalSurfaceView::cursorBlinkPending() const { return cursorBlinkTimer_->isActive(); }

void TerminalSurfaceView::updateCursorLook() {
    const auto now = cursorClock();
    const TermRender::CursorLook look{cursorBlink_.focused(), cursorBlink_.off(now)};
    if (look != cursorLook_) {
        cursorLook_ = look;
        drawing_->setCursorLook(look);
        cursorFrameDue_ = true;
        resumeDisplayLink();
        drawSoon();
    }
    // A pane nobody sees keeps its phase and draws no blink.
    const auto next = isSurfaceVisible() ? cursorBlink_.nextChange(now) : std::nullopt;
    if (!next) {
        cursorBlinkTimer_->stop();
        return;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
    cursorBlinkTimer_->start(static_cast<int>(std::max<std::int64_t>(wait, 1)));
}

void TerminalSurfaceView::engineChanged() {
    // Output after a frame it did not overtake: the flood goes on if it came soon after.
    if (floodPaused()) {
        framesOvertakenByOutput_ = 0;
        overtakenPassTime_ = {};
    }
    sinceUnovertakenFrame_.invalidate();
    cursorBlink_.noteOutput(cursorClock());
    updateCursorLook();
    resumeDisplayLink();
    // Draw rather than wait for the next tick (a key's echo reaches the screen in the next
    // frame the pacing allows).
    drawSoon();
}

void TerminalSurfaceView::expectEcho() {
    cursorBlink_.noteInput(cursorClock());
    updateCursorLook();
    drawing_->expectEcho();
    sinceInput_.start();
    resumeDisplayLink();
}

bool TerminalSurfaceView::awaitingEcho() const {
    return sinceInput_.isValid() && sinceInput_.elapsed() < echoPacingExemption;
}

std::int64_t TerminalSurfaceView::pacingDelay() const {
    // The echo of typed input is drawn at once, never held back to the frame rate.
    if (!sinceFrameRequest_.isValid() || !frameTick_ || awaitingEcho()) return 0;
    std::int64_t interval = frameTick_->intervalMilliseconds();
    if (flooding()) interval = std::max(interval, floodFrameInterval(lastPassTime_));
    return std::max<std::int64_t>(interval - sinceFrameRequest_.elapsed(), 0);
}

bool TerminalSurfaceView::floodPaused() const {
    return sinceUnovertakenFrame_.isValid() &&
           sinceUnovertakenFrame_.elapsed() >= floodPieceGap.count();
}

bool TerminalSurfaceView::flooding() const {
    if (floodPaused()) return false;
    return framesOvertakenByOutput_ >= floodFrameCount || overtakenPassTime_ >= floodPassBudget;
}

std::int64_t TerminalSurfaceView::floodFrameInterval(std::chrono::microseconds passTime) {
    const std::int64_t spaced = floodPassSpacing * passTime.count() / 1000;
    return std::clamp<std::int64_t>(spaced, 1000 / floodFramesPerSecond,
                                    1000 / floodSlowestFramesPerSecond);
}

void TerminalSurfaceView::drawSoon() {
    if (!isFrameTickRunning() || frameInFlight_ || drawSoonTimer_->isActive()) return;
    const std::int64_t delay = pacingDelay();
    if (delay == 0) {
        renderTick();
        return;
    }
    drawSoonTimer_->start(static_cast<int>(delay));
}

void TerminalSurfaceView::frameTickFired() {
    // Too soon after the last frame: the flag stays raised and the pacing timer draws it.
    if (!forceFrame_ && !frameInFlight_ && pacingDelay() > 0 &&
        session_->needsRender().isRaised()) {
        drawSoon();
        return;
    }
    renderTick();
}

void TerminalSurfaceView::renderTick() {
    if (!isSurfaceVisible()) {
        if (frameTick_) frameTick_->pause();
        return;
    }
    if (frameInFlight_) return;
    const bool force = forceFrame_;
    const bool lookChanged = std::exchange(cursorFrameDue_, false);
    const bool needs = session_->needsRender().consume() || lookChanged;
    if (!force && !needs) {
        if (++idleTicks_ >= idleTicksBeforePause && frameTick_) frameTick_->pause();
        return;
    }
    idleTicks_ = 0;
    drawSoonTimer_->stop();
    forceFrame_ = false;
    frameInFlight_ = true;
    sinceFrameRequest_.start();
    auto suggestion = viewportSuggestionProvider ? viewportSuggestionProvider() : std::nullopt;
    std::optional<std::string> suggestionID;
    if (suggestion) suggestionID = suggestion->id;
    const QPointer<TerminalSurfaceView> self(this);
    drawing_->render(force, std::move(suggestion),
                     [self, force, suggestionID](const PaneDrawing::FrameResult& result) {
                         if (self) self->frameCompleted(result, force, suggestionID);
                     });
}

void TerminalSurfaceView::frameCompleted(const PaneDrawing::FrameResult& result, bool forced,
                                         std::optional<std::string> suggestionID) {
    frameInFlight_ = false;
    if (result.presented && !driverWarmFrameAsked_) {
        // Once start-up has settled, one full redraw of the same screen, in which the renderer
        // readies what the first partial frame (a typed key's echo) would otherwise wait for,
        // and the first key press's own set-up.
        driverWarmFrameAsked_ = true;
        QTimer::singleShot(driverWarmFrameDelay, this, [this] {
            // Output still drawing draws partial frames of its own, paced: no frame is added.
            const bool drawingOutput = frameInFlight_ || framesOvertakenByOutput_ > 0 ||
                                       session_->needsRender().isRaised();
            if (!drawingOutput) redrawAll();
            readyFirstKeyPress();
        });
    }
    if (result.presented) {
        lastPassTime_ = result.passTime;
        cursorBlink_.setRequested(result.cursorBlinks, cursorClock());
        updateCursorLook();
        renderedCursorDidChange(result.cursor);
        if (onViewportSuggestionPresented) {
            onViewportSuggestionPresented(result.suggestionPresented ? suggestionID : std::nullopt);
        }
        didPresentFrame(result.stickyCommand);
    } else if (forced) {
        setForceFrame(true);
    }
    // Output that arrived while the pass ran is drawn without waiting for a tick (a failed
    // frame is retried by the tick). A pass that found none leaves the flood to the next
    // output's arrival (engineChanged).
    if (!session_->needsRender().isRaised()) {
        sinceUnovertakenFrame_.start();
    } else if (result.presented) {
        sinceUnovertakenFrame_.invalidate();
        ++framesOvertakenByOutput_;
        overtakenPassTime_ += result.passTime;
        drawSoon();
    }
    // A new cursor look asked for while the pass ran.
    if (cursorFrameDue_) drawSoon();
}

// ---- Window, visibility and drawing resources ----

void TerminalSurfaceView::watchWindow() {
    QWindow* handle = window() ? window()->windowHandle() : nullptr;
    if (handle == watchedWindow_) return;
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = handle;
    delete frameTick_;
    frameTick_ = nullptr;
    if (!handle) return;
    handle->installEventFilter(this);
    // At most one frame per refresh of the display the window is on.
    const auto followRefresh = [this, handle] {
        if (frameTick_ && handle->screen())
            frameTick_->setDisplayRefreshRate(handle->screen()->refreshRate());
    };
    QObject::connect(handle, &QWindow::screenChanged, this, [this, followRefresh] {
        updateBackingScale();
        followRefresh();
    });
    frameTick_ = new FrameTick(this, [this] { frameTickFired(); });
    followRefresh();
    updateBackingScale();
}

bool TerminalSurfaceView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_ &&
        (event->type() == QEvent::Expose || event->type() == QEvent::WindowStateChange)) {
        QTimer::singleShot(0, this, [this] { updateVisibility(); });
    }
    return QWidget::eventFilter(watched, event);
}

void TerminalSurfaceView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!drawingInitialized_) {
        drawingInitialized_ = true;
        drawing_->initialize([this] {
            const Failure failure(Failure::Case::rendererUnavailable);
            showToast(QString::fromStdString(failure.message()));
        });
    }
    watchWindow();
    updateVisibility();
}

void TerminalSurfaceView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateVisibility();
}

void TerminalSurfaceView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange) watchWindow();
}

void TerminalSurfaceView::updateVisibility() {
    gpuRelease_->stop();
    updateCursorLook();
    if (isSurfaceVisible()) {
        if (gpuReleased_) {
            gpuReleased_ = false;
            updateGrid();
        }
        setForceFrame(true);
        return;
    }
    if (frameTick_) frameTick_->pause();
    scheduleGPURelease();
}

void TerminalSurfaceView::scheduleGPURelease() {
    if (gpuReleased_) return;
    gpuRelease_->start(static_cast<int>(std::lround(gpuReleaseDelay * 1000)));
}

void TerminalSurfaceView::releaseGPUResources() {
    gpuRelease_->stop();
    if (isSurfaceVisible() || gpuReleased_) return;
    gpuReleased_ = true;
    drawableSize_ = QSize(1, 1);
    drawing_->releaseDrawables();
    // The pane's framebuffer, image and textures were large blocks freed amid the heap, where
    // the allocator keeps their pages: a hidden tab would go on costing its pixels.
    ::malloc_trim(0);
}

void TerminalSurfaceView::updateBackingScale() {
    const double scale = backingScale();
    geo_ = drawing_->update(scale, static_cast<float>(paddingPointsX * scale),
                            static_cast<float>(paddingPointsY * scale));
    updateGrid();
}

// ---- Grid and font ----

TerminalSurfaceView::GridSize TerminalSurfaceView::gridFor(double widthPx, double heightPx,
                                                           const PaneGeometry& geometry) {
    const auto fitted = TermRender::TerminalRenderer::gridSize(
        widthPx, heightPx, geometry.metrics,
        TermRender::Float2{geometry.paddingX, geometry.paddingY});
    return {fitted.columns, fitted.rows};
}

void TerminalSurfaceView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    didChangeFrameSize();
    updateGrid();
}

void TerminalSurfaceView::updateGrid() {
    const double scale = backingScale();
    const double widthPx = width() * scale;
    const double heightPx = height() * scale;
    if (widthPx <= 0 || heightPx <= 0) {
        if (compositionOverlay_) compositionOverlay_->hide();
        return;
    }
    const GridSize fitted = gridFor(widthPx, heightPx, geo_);
    const bool changed = fitted != grid_;
    if (changed && onTerminalGridWillResize) onTerminalGridWillResize();
    drawableSize_ = gpuReleased_ ? QSize(1, 1)
                                 : QSize(static_cast<int>(std::lround(widthPx)),
                                         static_cast<int>(std::lround(heightPx)));
    if (changed) {
        grid_ = fitted;
        session_->resize(fitted.cols, fitted.rows,
                         static_cast<std::uint32_t>(geo_.metrics.cellWidth),
                         static_cast<std::uint32_t>(geo_.metrics.cellHeight));
    }
    setForceFrame(true);
    updateCompositionOverlay();
}

void TerminalSurfaceView::setFontSize(double pointSize) {
    const double size =
        std::clamp(std::round(pointSize), minimumFontPointSize, maximumFontPointSize);
    if (size == fontPointSize_) return;
    fontPointSize_ = size;
    takeFontGeometry(drawing_->setFontSize(size));
}

void TerminalSurfaceView::setFontFamily(const std::optional<std::string>& family) {
    if (family == fontFamily_) return;
    fontFamily_ = family;
    takeFontGeometry(drawing_->setFontFamily(family));
}

void TerminalSurfaceView::takeFontGeometry(const PaneGeometry& geometry) {
    const GridSize before = grid_;
    const PaneGeometry previous = geo_;
    geo_ = geometry;
    updateGrid();
    // A new cell size at the same grid reaches the session too: the pixel sizes it gives the
    // pseudo-terminal and the program's size queries follow the cells drawn.
    const bool newCell = geo_.metrics.cellWidth != previous.metrics.cellWidth ||
                         geo_.metrics.cellHeight != previous.metrics.cellHeight;
    if (grid_ == before && grid_.cols > 0 && grid_.rows > 0 && newCell) {
        session_->resize(grid_.cols, grid_.rows,
                         static_cast<std::uint32_t>(geo_.metrics.cellWidth),
                         static_cast<std::uint32_t>(geo_.metrics.cellHeight));
    }
}

// ---- Painting ----

void TerminalSurfaceView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    drawing_->paint(painter, event->region());
}

// ---- Drops ----

std::string TerminalSurfaceView::insertFileURLs(const QList<QUrl>& urls) {
    const std::string home = QDir::homePath().toStdString();
    std::string text;
    for (const QUrl& url : urls) {
        text +=
            TermSession::TerminalSurfaceSession::quotedPath(url.toLocalFile().toStdString(), home);
        text += ' ';
    }
    return text;
}

namespace {

QList<QUrl> fileURLs(const QMimeData* data) {
    QList<QUrl> files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) files.push_back(url);
    }
    return files;
}

}  // namespace

void TerminalSurfaceView::dragEnterEvent(QDragEnterEvent* event) {
    if (fileURLs(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TerminalSurfaceView::dropEvent(QDropEvent* event) {
    const QList<QUrl> files = fileURLs(event->mimeData());
    if (files.isEmpty() || !admitUserInput()) {
        event->ignore();
        return;
    }
    session_->insertText(insertFileURLs(files));
    setFocus(Qt::OtherFocusReason);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

bool TerminalSurfaceView::admitUserInput() {
    if (userInputGate && !userInputGate()) return false;
    if (onUserInput) onUserInput();
    return true;
}

// ---- Focus ----

void TerminalSurfaceView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    session_->setKeyboardFocus(true);
    cursorBlink_.setFocused(true, cursorClock());
    updateCursorLook();
    // A screen reader is about to read the focused view: start collecting its text.
    if (QAccessible::isActive()) requestAccessibilityText();
    if (onSurfaceFocus) onSurfaceFocus(*this);
    // A focus after the first frame readies the first key press (before it, the warm-up
    // redraw does).
    if (driverWarmFrameAsked_) QTimer::singleShot(0, this, [this] { readyFirstKeyPress(); });
}

void TerminalSurfaceView::readyFirstKeyPress() {
    // Once in the process, while a view has the focus: the platform's compose table, read at
    // the first key press it sees otherwise.
    static bool composeTableLoaded = false;
    if (composeTableLoaded || !hasFocus()) return;
    composeTableLoaded = true;
    KeyMapping::loadComposeTable();
}

void TerminalSurfaceView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // The pane stays its window's typed-into pane while another window or a menu has the keys.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        session_->setKeyboardFocus(false);
    // Without the keys (another window or a menu has them too) the cursor is hollow and still.
    cursorBlink_.setFocused(false, cursorClock());
    updateCursorLook();
    discardComposition();
}

// ---- Notices ----

void TerminalSurfaceView::showToast(const QString& message) {
    showLabel(message);
    toastHide_->start(ToastReadingTime::milliseconds(message));
}

void TerminalSurfaceView::showLabel(const QString& text) {
    toastHide_->stop();
    linkLabel_->setText("  " + text + "  ");
    linkLabel_->adjustSize();
    const int labelWidth = std::max(0, std::min(linkLabel_->width(), width() - 24));
    const int labelHeight = linkLabel_->height();
    linkLabel_->setGeometry(12, height() - labelHeight - 10, labelWidth, labelHeight);
    linkLabel_->show();
    linkLabel_->raise();
}

void TerminalSurfaceView::deliverFailures(std::uint8_t raw) {
    const TermSession::SurfaceFailures failures{raw};
    if (failures.contains(TermSession::SurfaceFailures::exitObservationFailed())) {
        showToast(tr("The terminal closed, but its process exit status could not be verified."));
    } else if (failures.contains(TermSession::SurfaceFailures::inputRejected())) {
        showToast(
            tr("Input not sent: the terminal is closed or its input queue is full. Try a "
               "smaller paste."));
    }
}

}  // namespace TermView
