// The hover explanation of one pane: when the pointer rests 0.6 seconds on a word of the command
// line being typed, a bubble explains it from the manual pages (the command's summary, or each
// option of a flag word), with a button opening the command's options panel. The pane's fold
// peek sees every pointer move first and wins when it wants the pointer. The user default
// "explainOnHover" (true when missing) is read on every move.
//
// States: idle; armed (a timer for the pending cell); looking up (a lookup of generation g on the
// manual-pages queue); shown (bubble and shownFor set). hide() returns to idle from any state and
// makes a lookup in flight stale: the generation grows on every hide and every lookup start, and
// a result is shown only while it is unchanged. All state lives on the main thread; only the
// explanation itself runs on the "ombry.man-pages" queue, so the main thread never waits for man.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "OmbryLibrary/ai/CommandExplainer.h"
#include "app/ai/PanePromptOperations.h"
#include "app/session/WeakPane.h"

class QTimer;

namespace TermView {
class TerminalSurfaceView;
}

namespace Ombry {

class ExplainBubble;
class OptionsPanels;
class PaneControls;

class CommandHoverController final : public QObject {
    Q_OBJECT
  public:
    using Explanation = OmbryLibrary::CommandExplainer::Explanation;
    using Operation = PanePromptOperations::Operation;
    // Hands out the pane's prompt operation, or none while the pane is not at its prompt.
    using OperationProvider = std::function<std::optional<Operation>()>;

    static constexpr int showDelayMilliseconds = 600;
    // The bubble stays while the pointer is this close to it.
    static constexpr int bubbleSlop = 6;
    static constexpr const char* enabledDefault = "explainOnHover";

    struct Cell {
        std::int64_t column = 0;
        std::int64_t row = 0;
        friend bool operator==(const Cell&, const Cell&) = default;
    };
    struct Hovered {
        std::string line;
        std::int64_t offset = 0;
        friend bool operator==(const Hovered&, const Hovered&) = default;
    };

    // What sees each pointer move first: the pane's fold peek. hover answers true when it takes
    // the pointer; hide removes what it shows. Either may be empty (no peek).
    struct Peek {
        std::function<bool(std::int64_t column, std::int64_t row, QPoint point)> hover;
        std::function<void()> hide;
    };

    // Watches the pane's terminal surface, after the peek; the controller is a child of the
    // pane's widget and its providers are the pane's prompt operations.
    static CommandHoverController* install(PaneControls& pane, Peek peek);
    static CommandHoverController* of(PaneControls& pane);

    static bool isEnabled();
    // Whether two character positions of the line fall in the same token (both outside any
    // token counts as the same).
    static bool isSameToken(std::size_t a, std::size_t b, std::string_view line);
    // Where a bubble of that size goes for a pointer at the point in a host of that size: above
    // the pointer, below it without room, pulled inside the host's edges.
    static QRect bubbleFrame(QSize bubble, QPoint pointer, QSize host);

    // A pointer move over the cell (column, viewport row) at the point (surface coordinates).
    void mouseMoved(std::int64_t column, std::int64_t row, QPoint point);
    // Removes the bubble, stops the timer and makes any lookup in flight stale; pending stays.
    void hide();
    // The armed timer's action (tests call it to skip the wait).
    void timerFired();
    void show(const Explanation& explanation, const std::string& line, std::int64_t offset,
              QPoint point);
    // The bubble's button: the command's options panel from the cached page, never a process,
    // opened in the registry the provider hands out (nothing without one).
    void showAll(const Explanation& explanation, const std::string& line, std::int64_t offset);
    void clearPending() { pending_.reset(); }

    OperationProvider insertAtPrompt;
    OperationProvider replaceAtPrompt;
    // The registry of options panels; null or empty: none.
    std::function<OptionsPanels*()> optionsPanels;

    ExplainBubble* bubble() const;
    bool isArmed() const;
    std::optional<Cell> pending() const { return pending_; }
    std::optional<Hovered> shownFor() const { return shownFor_; }
    std::uint64_t generation() const { return generation_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    CommandHoverController(PaneControls& pane, TermView::TerminalSurfaceView& surface, Peek peek);
    void hidePeek();
    std::optional<Hovered> hoveredAt(Cell cell) const;
    // Whether the pane lets the pointer be explained now (not private, the program does not
    // take the mouse, no Ctrl, not on the alternate screen).
    bool pointerMayExplain(Qt::KeyboardModifiers modifiers) const;

    WeakPane pane_;
    QPointer<TermView::TerminalSurfaceView> host_;
    // The same surface as a plain object: the filter compares against it while the surface is
    // being destroyed.
    QPointer<QObject> watchedHost_;
    Peek peek_;
    QTimer* timer_;
    Cell armedCell_;
    QPoint armedPoint_;
    std::optional<Cell> pending_;
    std::optional<Hovered> shownFor_;
    QPointer<ExplainBubble> bubble_;
    std::uint64_t generation_ = 0;
};

}  // namespace Ombry
