// The widget that shows one terminal pane and feeds it input. It draws nothing itself: a
// PaneDrawing draws the session's engine onto the widget's OpenGL surface. The view decides
// when a frame is drawn (a frame tick that pauses after idle ticks and while hidden), keeps the
// grid in step with its pixel size, gives up drawing resources while it cannot be seen,
// accepts dropped files, turns key and input-method events into engine input, and shows short
// notices (toasts).
//
// Construction is fallible: when the renderer or the engine's input objects cannot be made
// the constructor throws Failure and no pane exists; other panes are not affected.
//
// Everything runs on the main thread, except the render flag's raise callback and the
// session's failure callbacks, which only post work to it. Callbacks that outlive a call hold
// the view through a QPointer and do nothing once it is gone.
#pragma once

#include "session/TerminalSurfaceSession.h"  // before any Qt header: the engine names a method emit

#include <QOpenGLWidget>
#include <QElapsedTimer>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "input/InputComposition.h"
#include "keyboard/KeyInput.h"
#include "keyboard/OptionMetaMode.h"
#include "view/PaneDrawing.h"

class QLabel;
class QTimer;

namespace TermEngine {
class MouseReporter;
}

namespace TermView {

class CompositionOverlay;
class FrameTick;
class SurfaceFailureSignal;

class TerminalSurfaceView : public QOpenGLWidget {
    Q_OBJECT

public:
    class Failure final : public std::exception {
    public:
        enum class Case { rendererUnavailable, inputUnavailable };
        explicit Failure(Case failureCase);
        Case failureCase() const { return case_; }
        // The sentence shown to the user.
        const std::string& message() const { return message_; }
        const char* what() const noexcept override { return message_.c_str(); }

    private:
        Case case_;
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
    static constexpr int toastMilliseconds = 4000;
    static constexpr int failureCoalesceMilliseconds = 250;
    // Padding of cell (0, 0) in logical pixels.
    static constexpr double paddingPointsX = 14;
    static constexpr double paddingPointsY = 10;
    static constexpr std::uint16_t maximumColumns = 1000;
    static constexpr std::uint16_t maximumRows = 500;

    // Draws with the OpenGL renderer at the given font size. Throws Failure.
    explicit TerminalSurfaceView(std::shared_ptr<TerminalSurfaceSession> session,
                                 QWidget* parent = nullptr);
    // Draws with the given drawing. Throws Failure.
    TerminalSurfaceView(std::shared_ptr<TerminalSurfaceSession> session,
                        std::unique_ptr<PaneDrawing> drawing, QWidget* parent = nullptr);
    ~TerminalSurfaceView() override;

    const std::shared_ptr<TerminalSurfaceSession>& surfaceSession() const { return session_; }
    PaneDrawing& drawing() const { return *drawing_; }
    const PaneGeometry& geo() const { return geo_; }
    double fontPointSize() const { return fontPointSize_; }
    GridSize grid() const { return grid_; }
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

    // ---- Frames and lifecycle ----
    void requestRender();
    void redrawAll();
    void resumeDisplayLink();
    void renderTick();
    void updateVisibility();
    void scheduleGPURelease();
    void releaseGPUResources();
    void updateBackingScale();
    void updateGrid();
    // Rounded, clamped to 8...40; nothing when unchanged.
    void setFontSize(double pointSize);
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
    // Sends a key to an engine; text the encoder cannot encode goes as typed text.
    static void sendKeyInput(const TermEngine::KeyInput& key, const std::optional<std::string>& text,
                             TermEngine::TerminalEngine& engine);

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

    // ---- Notices ----
    void showToast(const QString& message);

protected:
    // After every size change, before the grid is recomputed.
    virtual void didChangeFrameSize() {}
    // After each presented frame.
    virtual void didPresentFrame() {}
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
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void initializeGL() override;
    void paintGL() override;
    void resizeGL(int width, int height) override;

private:
    struct HeldAlt {
        bool left = false;
        bool right = false;
    };

    void construct();
    void watchWindow();
    // The session's engine changed (on the main thread, after the render flag was raised).
    void engineChanged();
    void frameCompleted(const PaneDrawing::FrameResult& result, bool forced,
                        std::optional<std::string> suggestionID);
    void deliverFailures(std::uint8_t failures);
    void optionMetaKey(QKeyEvent& event, TermEngine::KeyInput::Action action);
    void rejectComposition();
    void clearPerPressState();
    void noteAltKey(const QKeyEvent& event, bool down);
    double backingScale() const;

    std::shared_ptr<TerminalSurfaceSession> session_;
    std::unique_ptr<PaneDrawing> drawing_;
    std::unique_ptr<TermEngine::MouseReporter> mouse_;
    PaneGeometry geo_;
    double fontPointSize_ = 0;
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
    OptionMetaMode optionMetaMode_ = OptionMetaMode::off;
    std::optional<QString> textFromCurrentKey_;
    bool handlingKeyDown_ = false;
    HeldAlt heldAlt_;
    bool atPrompt_ = false;
    QLabel* linkLabel_ = nullptr;
    QTimer* toastHide_ = nullptr;
    QTimer* gpuRelease_ = nullptr;
    bool gpuReleased_ = false;
    std::shared_ptr<SurfaceFailureSignal> failureSignal_;
    QPointer<QWindow> watchedWindow_;
    QSize drawableSize_;
    QElapsedTimer sinceFrameRequest_;
};

}  // namespace TermView
