// The widget that shows one terminal pane and feeds it input. It draws nothing itself: a
// PaneDrawing draws the session's engine and paints the widget from its frames. The view decides
// when a frame is drawn (a frame tick that pauses after idle ticks and while hidden), keeps the
// grid in step with its pixel size, gives up drawing resources while it cannot be seen, tells the
// session when it gains or loses the keyboard, accepts dropped files, turns key and input-method
// events into engine input, routes mouse and wheel (to the program's mouse reporting, selection,
// folds and cursor clicks, or scrolling), shows and opens links, copies and pastes (guarding
// against text that can run commands), offers the visible text to accessibility and shows toasts.
//
// Construction is fallible: when the renderer or the engine's input objects cannot be made
// the constructor throws Failure and no pane exists; other panes are not affected.
//
// Everything runs on the main thread, except the render flag's raise callback and the
// session's failure callbacks, which only post work to it. Callbacks that outlive a call hold
// the view through a QPointer and do nothing once it is gone.
#pragma once

#include <QClipboard>
#include <QElapsedTimer>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "TermRender/text/TerminalTextSnapshot.h"
#include "TermSession/session/TerminalSurfaceSession.h"
#include "TermView/input/InputComposition.h"
#include "TermView/keyboard/OptionMetaMode.h"
#include "TermView/view/CursorBlink.h"
#include "TermView/view/PaneDrawing.h"
#include "common/CaseFailure.h"

class QAccessibleEvent;
class QLabel;
class QTimer;
class QMouseEvent;
class QSinglePointEvent;
class QWheelEvent;

namespace TermSession {
class SurfaceFailureSignal;
}

namespace TermView {

class CompositionOverlay;
class FrameTick;
class LinkOpener;
class ViewPrompts;

class TerminalSurfaceView : public QWidget {
    Q_OBJECT

  public:
    enum class FailureCase { rendererUnavailable, inputUnavailable };
    class Failure final : public OmbryCommon::CaseFailure<FailureCase> {
      public:
        explicit Failure(Case failureCase);
        // The sentence shown to the user.
        const std::string& message() const { return message_; }
        const char* what() const noexcept override { return message_.c_str(); }

      private:
        std::string message_;
    };

    struct GridSize {
        std::uint16_t cols = 0;
        std::uint16_t rows = 0;
        friend bool operator==(const GridSize&, const GridSize&) = default;
    };

    // Seconds a view stays invisible before its drawing resources are released.
    static inline double gpuReleaseDelay = 3.0;
    static constexpr double minimumFontPointSize = 8;
    static constexpr double maximumFontPointSize = 40;
    // Ticks without a frame after which the frame tick pauses.
    static constexpr int idleTicksBeforePause = 8;
    // Frames this soon after typed input are drawn without waiting for the frame rate.
    static constexpr std::int64_t echoPacingExemption = 50;
    // A pane whose output changed again by the end of this many frames in a row is flooding:
    // it is drawn at the flood's rate (its last output is still drawn, one interval later).
    static constexpr int floodFrameCount = 4;
    // Or by the end of passes in a row that held the main thread this long together (a software
    // rasteriser's first passes of a flood take the cores the output's threads need).
    static constexpr std::chrono::milliseconds floodPassBudget{50};
    // A pass that ends before the flood's next piece is read ends the flood only when no output
    // comes within this long after it (a short pass often outruns the reader); until then the
    // next frame keeps the flood's pace.
    static constexpr std::chrono::milliseconds floodPieceGap{20};
    static constexpr int floodFramesPerSecond = 30;
    // While flooding, a pass that holds the main thread long (a software rasteriser draws on the
    // same cores as the reading and parsing) is followed by this many times its length before
    // the next, so drawing takes at most about a fifth of the time; never less often than
    // floodSlowestFramesPerSecond.
    static constexpr int floodPassSpacing = 5;
    static constexpr int floodSlowestFramesPerSecond = 5;
    // Milliseconds from the request of one frame of a flooding pane to the next, after a pass
    // that held the main thread this long.
    static std::int64_t floodFrameInterval(std::chrono::microseconds passTime);
    // The last presented frames were overtaken by output, and no pass since was followed by a
    // pause of floodPieceGap: the next frame waits for the flood's pace.
    bool flooding() const;
    // The last frame outran the output and no output came within floodPieceGap after it: the
    // flood, if any, has ended.
    bool floodPaused() const;
    // How long after the first presented frame the view asks for the driver's warm-up redraw.
    static constexpr int driverWarmFrameDelay = 250;
    static constexpr int failureCoalesceMilliseconds = 250;
    // Padding of cell (0, 0) in logical pixels.
    static constexpr double paddingPointsX = 14;
    static constexpr double paddingPointsY = 10;
    static constexpr std::uint16_t maximumColumns = 1000;
    static constexpr std::uint16_t maximumRows = 500;
    // Arrow presses one cursor click sends at most.
    static constexpr std::int64_t maximumCursorClickSteps = 2000;
    // Seconds between autoscroll steps while a selection drag is outside the view.
    static constexpr int autoscrollMilliseconds = 50;
    // Accessibility change notifications are coalesced over this interval.
    static constexpr int accessibilityNotificationMilliseconds = 100;
    // Largest pointer movement, in device pixels, between presses of one repeated click.
    static constexpr double repeatClickDistance = 8.0;
    // A wheel's angle delta per notch (eighths of a degree).
    static constexpr double angleDeltaPerNotch = 120;
    // One wheel event sends at most this many reports or arrow keys, or scrolls this many rows.
    static constexpr std::int64_t maximumWheelSteps = 100;

    // A pointer event as the pointer handlers use it: where (logical pixels), the modifiers and
    // the event time in milliseconds.
    struct PointerSample {
        QPointF position;
        Qt::KeyboardModifiers modifiers;
        std::uint64_t timestampMilliseconds = 0;
    };
    // A cell under the pointer: column and row of the viewport, and the pointer's x in device
    // pixels after mapping a right-to-left cell to its logical place.
    struct GridPoint {
        std::int64_t column = 0;
        std::int64_t row = 0;
        double x = 0;
    };

    // Draws with the OpenGL renderer at the given font size. Throws Failure.
    explicit TerminalSurfaceView(std::shared_ptr<TermSession::TerminalSurfaceSession> session,
                                 QWidget* parent = nullptr);
    // Draws with the given drawing. Throws Failure.
    TerminalSurfaceView(std::shared_ptr<TermSession::TerminalSurfaceSession> session,
                        std::unique_ptr<PaneDrawing> drawing, QWidget* parent = nullptr);
    ~TerminalSurfaceView() override;

    const std::shared_ptr<TermSession::TerminalSurfaceSession>& surfaceSession() const {
        return session_;
    }
    PaneDrawing& drawing() const { return *drawing_; }
    const PaneGeometry& geo() const { return geo_; }
    double fontPointSize() const { return fontPointSize_; }
    GridSize grid() const { return grid_; }
    // Keyboard scrolling of the scrollback: a page keeps one row of the last one in view.
    enum class ScrollJump { pageUp, pageDown, top, bottom };
    void scrollTo(ScrollJump jump);
    bool forceFrame() const { return forceFrame_; }
    // True also resumes the frame tick.
    void setForceFrame(bool force);
    bool isGPUReleased() const { return gpuReleased_; }
    bool isFrameTickRunning() const;
    bool atPrompt() const { return atPrompt_; }
    OptionMetaMode optionMetaMode() const { return optionMetaMode_; }
    void setOptionMetaMode(OptionMetaMode mode) { optionMetaMode_ = mode; }
    const std::optional<TermRender::TerminalCursorPosition>& renderedCursorPosition() const {
        return renderedCursorPosition_;
    }
    CompositionOverlay* compositionOverlay() const { return compositionOverlay_; }
    const InputComposition& composition() const { return composition_; }
    // The toast / hovered-link label.
    QLabel* noticeLabel() const { return linkLabel_; }

    // ---- Owner's callbacks ----
    std::function<void(TerminalSurfaceView&)> onSurfaceFocus;
    // Every key handed to the engine, with the text the typed-text hook saw (broadcast input).
    std::function<void(const TermEngine::KeyInput&, const std::optional<std::string>&)> keyFanout;
    // False refuses user input.
    std::function<bool()> userInputGate;
    // Called before user input is sent.
    std::function<void()> onUserInput;
    // Called before the session is resized to a new grid.
    std::function<void()> onTerminalGridWillResize;
    // Asked once per frame for the inline suggestion to draw.
    std::function<std::optional<TermRender::ViewportSuggestion>()> viewportSuggestionProvider;
    // Told after each presented frame which suggestion it showed (its id), if any.
    std::function<void(const std::optional<std::string>&)> onViewportSuggestionPresented;
    // Link opening and the view's questions and beeps; tests install recording ones.
    void setLinkOpener(std::shared_ptr<LinkOpener> opener);
    void setPrompts(std::shared_ptr<ViewPrompts> prompts);
    ViewPrompts& prompts() const { return *prompts_; }

    // ---- Frames and lifecycle ----
    // The clock of the cursor's blink (tests install their own).
    std::function<CursorBlink::Clock::time_point()> cursorClock = [] {
        return CursorBlink::Clock::now();
    };
    // How frames draw the cursor now; whether it blinks at the clock's time (asked for, focused,
    // not idle), and whether the blink's timer waits for its next change.
    const TermRender::CursorLook& cursorLook() const { return cursorLook_; }
    bool isCursorBlinking() const { return cursorBlink_.blinking(cursorClock()); }
    bool cursorBlinkPending() const;
    // Brings the cursor's look to the clock's time (drawing a frame when it changed) and sets the
    // blink's timer, which calls this, for its next change.
    void updateCursorLook();
    void requestRender();
    void redrawAll();
    // Decoration highlights from each frame's text; redraws everything.
    void setTextHighlighter(TermRender::TerminalRenderer::TextHighlighter highlighter);
    // The search (from the session's makeSearch) whose visible matches the frames highlight; none
    // clears them. Asks for a frame.
    void setViewportSearch(std::shared_ptr<TermEngine::ViewportSearch> search);
    // The session's history as an image through the engine's capture; a null image when nothing
    // could be drawn, `truncated` when older rows did not fit.
    TermRender::TerminalRenderer::Screenshot screenshot() { return drawing_->screenshot(); }
    // The current frame redrawn, in device pixels, as the view shows it; null when none can be.
    QImage grabFramebuffer() { return drawing_->grabFrame(); }
    // The current frame at a pixel size, handed back later on the main thread (none when it
    // cannot be drawn).
    void renderThumbnail(int width, int height, PaneDrawing::ThumbnailCompletion completion) {
        drawing_->renderThumbnail(width, height, std::move(completion));
    }
    void resumeDisplayLink();
    // Draws when a frame is forced or the session's flag is raised and no pass is in flight;
    // counts idle ticks and pauses the tick after them.
    void renderTick();
    // The frame tick: renderTick, unless the pacing holds the frame back.
    void frameTickFired();
    void updateVisibility();
    void scheduleGPURelease();
    void releaseGPUResources();
    void updateBackingScale();
    void updateGrid();
    // A new font's geometry: the grid refitted, and a new cell size told to the session.
    void takeFontGeometry(const PaneGeometry& geometry);
    // Rounded, clamped to 8...40; nothing when unchanged.
    void setFontSize(double pointSize);
    // The family the pane draws text in; none: the terminal's own font.
    void setFontFamily(const std::optional<std::string>& family);
    const std::optional<std::string>& fontFamily() const { return fontFamily_; }
    // Visible: shown, in a window that is exposed and not minimised.
    bool isSurfaceVisible() const;
    // The pixel size the surface is drawn at; 1 by 1 while drawing resources are released.
    QSize drawableSize() const { return drawableSize_; }
    // The grid that fits a pixel size: columns 1...1000, rows 1...500.
    static GridSize gridFor(double widthPx, double heightPx, const PaneGeometry& geometry);

    // ---- Input ----
    // False when the user-input gate refuses; otherwise calls onUserInput and answers true.
    bool admitUserInput();
    // The text typing these files produces: each path shell-quoted (home as "~"), joined and
    // followed by one space.
    static std::string insertFileURLs(const QList<QUrl>& urls);
    virtual void promptDidStart() { atPrompt_ = true; }
    virtual void commandDidStart() { atPrompt_ = false; }
    // Sends one key built from the event (see keyPressEvent).
    void sendKey(const QKeyEvent& event, TermEngine::KeyInput::Action action,
                 const std::optional<QString>& text, bool composing,
                 std::optional<std::uint32_t> unshiftedCodepoint);
    // Sends a key to a session; text the encoder cannot encode goes as typed text.
    static void sendKeyInput(const TermEngine::KeyInput& key,
                             const std::optional<std::string>& text,
                             const TermSession::TerminalSurfaceSession& session);

    // ---- Input method ----
    void commitInputText(const QString& text, TextRange replacement);
    void setMarkedInputText(const QString& text, TextRange selected, TextRange replacement);
    void clearComposition();
    void discardComposition();
    bool hasComposition() const { return !composition_.isEmpty(); }
    TextRange compositionMarkedRange() const;
    TextRange compositionSelectedRange() const;
    // The cursor cell in logical pixels.
    QRectF cursorCellRect() const;
    void renderedCursorDidChange(const std::optional<TermRender::TerminalCursorPosition>& position);
    // The session conceals composition (a password prompt); subclasses may add reasons.
    virtual bool concealsInputComposition() const;
    void layoutCompositionOverlay() { updateCompositionOverlay(); }
    void updateCompositionOverlay();

    // ---- Pointer (mouse, wheel, selection) ----
    // False when Shift is held, else whether the program tracks the mouse.
    virtual bool shouldReportMouse(Qt::KeyboardModifiers modifiers) const;
    QPointF pixelPoint(const QPointF& logical) const;
    TermEngine::MouseReporter::Geometry mouseGeometry() const;
    bool reportMouse(TermEngine::MouseReporter::Action action,
                     TermEngine::MouseReporter::Button button, const PointerSample& sample);
    // True when the press was taken by mouse reporting (also when the input gate swallowed it).
    bool reportMouseDown(TermEngine::MouseReporter::Button button, int buttonNumber,
                         const PointerSample& sample);
    // True when a reported press of that button number was pending (its release is reported).
    bool reportMouseUp(TermEngine::MouseReporter::Button button, int buttonNumber,
                       const PointerSample& sample);
    GridPoint gridPoint(const PointerSample& sample) const;
    GridPoint gridPoint(double pixelX, double pixelY) const;
    void handleSelection(TermEngine::SelectionController::Phase phase, const PointerSample& sample);
    // Button numbers (0 left, 1 right, 2 middle) whose press was reported and release is due.
    const std::set<int>& reportedButtons() const { return reportedButtons_; }
    // The wheel's remainders: logical pixels not yet a row, notches not yet a report.
    double scrollAccumulator() const { return scrollAccumulator_; }
    double wheelNotchAccumulator() const { return wheelNotchAccumulator_; }
    bool isAutoscrolling() const;
    bool copiesOnSelect() const { return copiesOnSelect_; }
    void setCopiesOnSelect(bool copies) { copiesOnSelect_ = copies; }
    // The wheel, rows > 0 towards earlier output: arrow keys on the alternate screen, else the
    // viewport scrolls.
    void scrollRows(std::int64_t rows);
    // The wheel to a program that reports the mouse: one press of wheel up (notches > 0) or
    // down per notch.
    void reportWheel(std::int64_t notches, const PointerSample& sample);

    // ---- Links ----
    // Looks for a link under the pointer while Ctrl is held in the active window.
    virtual void refreshHoverLink(Qt::KeyboardModifiers modifiers);
    virtual std::optional<TermEngine::TerminalLink> link(std::int64_t column, std::int64_t row);
    virtual void updateHoverLink(const std::optional<TermEngine::TerminalLink>& link);
    const std::optional<TermEngine::TerminalLink>& hoverLink() const { return hoverLink_; }
    // Opens safe schemes and local files at once, asks for anything else, beeps at text that
    // is no URL.
    virtual void openLink(const QString& text);

    // ---- Copy, paste, prompts ----
    virtual void pasteFromPasteboard(QClipboard::Mode mode = QClipboard::Clipboard);
    void paste(const std::string& text);
    // Sends the text; when the engine refuses it as unsafe, asks `confirm` and sends it then.
    virtual void paste(const std::string& text, const std::function<bool()>& confirm);
    bool confirmUnsafePaste();
    // The accessibility reading range's text when one is set, else the selection's.
    virtual std::optional<std::string> accessibilityReadingText() const;
    virtual void copySelection();
    virtual void copyToPasteboard(const std::string& text,
                                  QClipboard::Mode mode = QClipboard::Clipboard);
    void selectAll();
    void scrollToPreviousPrompt();
    void scrollToNextPrompt();
    bool clearScreen();

    // ---- Accessibility ----
    const TermRender::TerminalTextSnapshot& accessibilityText() const { return accessibilityText_; }
    bool accessibilityTextRequested() const { return accessibilityTextRequested_; }
    const std::optional<TermRender::TextRange>& accessibilityReadingRange() const {
        return accessibilityReadingRange_;
    }
    void requestAccessibilityText();
    void applyAccessibilityText(const TermRender::TerminalTextSnapshot& snapshot);
    QString accessibilityHelp() const;
    std::int64_t accessibilityNumberOfCharacters();
    std::int64_t accessibilityInsertionPointLineNumber();
    virtual TermRender::TextRange accessibilitySelectedTextRange();
    void setAccessibilitySelectedTextRange(TermRender::TextRange range);
    std::optional<std::u16string> accessibilitySelectedText();
    virtual std::optional<std::u16string> accessibilityStringForRange(TermRender::TextRange range);
    TermRender::TextRange accessibilityRangeForLine(std::int64_t line);
    std::int64_t accessibilityLineForIndex(std::int64_t index);
    TermRender::TextRange accessibilityRangeForIndex(std::int64_t index);
    // In global (screen) coordinates; an empty rectangle when the range is unusable.
    QRect accessibilityFrameForRange(TermRender::TextRange range);
    TermRender::TextRange accessibilityRangeForPosition(const QPoint& globalPoint);

    // ---- Notices ----
    void showToast(const QString& message);

  protected:
    // After every size change, before the grid is recomputed.
    virtual void didChangeFrameSize() {}
    // After each presented frame, with the command whose output fills its top row (the sticky
    // header's command; none hides the header).
    virtual void didPresentFrame(const std::optional<TermEngine::StickyCommand>& stickyCommand) {
        (void)stickyCommand;
    }
    // Hands one accessibility notification to the platform.
    virtual void postAccessibilityNotification(QAccessibleEvent& event);
    // After a cursor click moved the shell's cursor with arrow keys.
    virtual void inputDidReset() {}
    // For every press and repeat that passed the gate; true swallows the key.
    virtual bool handleTypedText(const QKeyEvent& event, const std::optional<std::string>& text,
                                 TermEngine::Modifiers modifiers);

    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    struct HeldAlt {
        bool left = false;
        bool right = false;
    };

    void construct();
    void watchWindow();
    // What the first key press would otherwise wait for, readied once a view has the focus.
    void readyFirstKeyPress();
    // The session's engine changed (on the main thread, after the render flag was raised).
    void engineChanged();
    // Draws as soon as the frame pacing allows: at once, or by a timer at the earliest moment
    // (never waiting for the tick's own phase). Nothing while a pass is in flight.
    void drawSoon();
    // Milliseconds until the pacing allows the next frame (0: now): a frame starts no sooner
    // than one tick interval (one display refresh) after the previous one started, and never
    // while one is in flight; output arriving meanwhile is parsed at full speed and drawn once.
    std::int64_t pacingDelay() const;
    // Typed input was sent: its echo is drawn at once, ahead of other panes' frames.
    void expectEcho();
    bool awaitingEcho() const;
    void frameCompleted(const PaneDrawing::FrameResult& result, bool forced,
                        std::optional<std::string> suggestionID);
    void deliverFailures(std::uint8_t failures);
    void optionMetaKey(QKeyEvent& event, TermEngine::KeyInput::Action action);
    void rejectComposition();
    void clearPerPressState();
    void noteAltKey(const QKeyEvent& event, bool down);
    void noteModifierKey(const QKeyEvent& event, bool down);
    double backingScale() const;
    // Shows the notice label with the text, padded, at the bottom left.
    void showLabel(const QString& text);
    // Pointer.
    static PointerSample sampleOf(const QSinglePointEvent& event);
    bool inputGateAdmits() const { return !userInputGate || userInputGate(); }
    void leftMouseDown(const PointerSample& sample);
    void leftMouseDragged(const PointerSample& sample);
    void leftMouseUp(const PointerSample& sample);
    bool foldClick(const PointerSample& sample);
    // True when it moved the shell's cursor (the click then copies nothing).
    bool cursorClick(const PointerSample& sample);
    void autoscrollTick();
    void stopAutoscroll();
    int countClick(const PointerSample& sample);
    // Copy and paste shortcuts (Ctrl+Shift); true when the key was one.
    bool handleEditShortcut(const QKeyEvent& event);
    void postAccessibilityChanges();

    std::shared_ptr<TermSession::TerminalSurfaceSession> session_;
    std::unique_ptr<PaneDrawing> drawing_;
    std::unique_ptr<TermEngine::MouseReporter> mouse_;
    PaneGeometry geo_;
    double fontPointSize_ = 0;
    std::optional<std::string> fontFamily_;
    FrameTick* frameTick_ = nullptr;
    GridSize grid_;
    bool forceFrame_ = true;
    bool frameInFlight_ = false;
    std::int64_t idleTicks_ = 0;
    InputComposition composition_;
    CompositionOverlay* compositionOverlay_ = nullptr;
    std::optional<TermRender::TerminalCursorPosition> renderedCursorPosition_;
    bool markedTextTouchedInCurrentKey_ = false;
    bool inputMethodRejectedCurrentKey_ = false;
    std::set<int> compositionKeys_;
    std::map<int, std::uint32_t> optionMetaKeys_;
    // Alt is the meta key on Linux.
    OptionMetaMode optionMetaMode_ = OptionMetaMode::both;
    std::optional<QString> textFromCurrentKey_;
    bool handlingKeyDown_ = false;
    HeldAlt heldAlt_;
    bool atPrompt_ = false;
    QLabel* linkLabel_ = nullptr;
    QTimer* toastHide_ = nullptr;
    QTimer* gpuRelease_ = nullptr;
    bool gpuReleased_ = false;
    bool drawingInitialized_ = false;
    std::shared_ptr<TermSession::SurfaceFailureSignal> failureSignal_;
    QPointer<QWindow> watchedWindow_;
    QSize drawableSize_;
    QElapsedTimer sinceFrameRequest_;
    QElapsedTimer sinceInput_;
    // Presented frames in a row by whose end output had changed the screen again, and how long
    // their passes held the main thread together.
    int framesOvertakenByOutput_ = 0;
    std::chrono::microseconds overtakenPassTime_{0};
    // Since a presented frame by whose end no output had come, until the next output.
    QElapsedTimer sinceUnovertakenFrame_;
    // How long the last presented pass held the main thread.
    std::chrono::microseconds lastPassTime_{0};
    bool driverWarmFrameAsked_ = false;
    QTimer* drawSoonTimer_ = nullptr;
    // The cursor: its blink, the look frames draw it with, and a frame owed to a new look.
    CursorBlink cursorBlink_;
    QTimer* cursorBlinkTimer_ = nullptr;
    TermRender::CursorLook cursorLook_;
    bool cursorFrameDue_ = false;

    // Pointer.
    std::unique_ptr<TermEngine::SelectionController> selection_;
    std::set<int> reportedButtons_;
    double scrollAccumulator_ = 0;
    double wheelNotchAccumulator_ = 0;
    QTimer* autoscrollTimer_ = nullptr;
    std::optional<PointerSample> lastDragEvent_;
    bool pendingCursorClick_ = false;
    // The current left press went to selection (not to the program, a link or a fold).
    bool selectionPressed_ = false;
    bool copiesOnSelect_ = false;
    bool rightPressReported_ = false;
    std::optional<PointerSample> lastPress_;
    int clickCount_ = 0;
    // Links.
    std::optional<TermEngine::TerminalLink> hoverLink_;
    std::shared_ptr<LinkOpener> linkOpener_;
    std::shared_ptr<ViewPrompts> prompts_;
    // Accessibility.
    TermRender::TerminalTextSnapshot accessibilityText_;
    bool accessibilityTextRequested_ = false;
    std::optional<TermRender::TextRange> accessibilityReadingRange_;
    bool accessibilityNotificationPending_ = false;
};

}  // namespace TermView
