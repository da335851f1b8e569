// The hover explanation's pointer rules, timer, lookups and bubble placement.
#include "app/ai/CommandHoverController.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>

#include "OmbryLibrary/ai/ManPageSource.h"
#include "TermView/view/TerminalSurfaceView.h"
#include "app/ai/ExplainBubble.h"
#include "app/ai/OptionsPanel.h"
#include "app/profile/AppDefaults.h"

namespace Ombry {
namespace {
// The bubble's offsets from the pointer and its distance from the host's edges.
constexpr int abovePointer = 12;
constexpr int belowPointer = 18;
constexpr int leftOfPointer = 24;
constexpr int edgeInset = 4;

using OmbryLibrary::CommandExplainer;
using OmbryLibrary::ManPageSource;

// Token ranges are half-open: the first position belongs to the token, the second does not. With
// ranges 0 to 2 and 3 to 6, position 1 gives index 0, position 3 gives index 1, and position 2,
// the gap between them, gives none.
std::optional<std::size_t> tokenIndex(const std::vector<CommandExplainer::Token>& tokens,
                                      std::size_t position) {
    for (std::size_t index = 0; index < tokens.size(); ++index)
        if (position >= tokens[index].range.first && position < tokens[index].range.second)
            return index;
    return std::nullopt;
}

}  // namespace

CommandHoverController::CommandHoverController(PaneControls& pane,
                                               TermView::TerminalSurfaceView& surface, Peek peek)
    : QObject(&pane.widget()),
      pane_(&pane),
      host_(&surface),
      watchedHost_(&surface),
      peek_(std::move(peek)) {
    setObjectName(QStringLiteral("CommandHoverController"));
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setInterval(showDelayMilliseconds);
    connect(timer_, &QTimer::timeout, this, &CommandHoverController::timerFired);
    // Without tracking Qt sends MouseMove only while a button is down, and eventFilter skips
    // exactly those moves, so no hover would ever start.
    surface.setMouseTracking(true);
    surface.installEventFilter(this);
}

// Calling this again for the same pane returns the controller already there and drops the new
// peek. A pane whose surface is not a TerminalSurfaceView gets null and no hover.
CommandHoverController* CommandHoverController::install(PaneControls& pane, Peek peek) {
    if (auto* existing = of(pane)) return existing;
    auto* surface = qobject_cast<TermView::TerminalSurfaceView*>(pane.surface());
    if (!surface) return nullptr;
    auto* controller = new CommandHoverController(pane, *surface, std::move(peek));
    // The providers run later, when the bubble's button is clicked, so they hold the pane weakly
    // and answer none once it is gone.
    WeakPane weak(&pane);
    controller->insertAtPrompt = [weak]() -> std::optional<Operation> {
        return weak ? PanePromptOperations::inserter(*weak) : std::nullopt;
    };
    controller->replaceAtPrompt = [weak]() -> std::optional<Operation> {
        return weak ? PanePromptOperations::replacer(*weak) : std::nullopt;
    };
    return controller;
}

CommandHoverController* CommandHoverController::of(PaneControls& pane) {
    // Finds the controller by type among the direct children only, which works because the
    // constructor makes the pane's widget its parent.
    return pane.widget().findChild<CommandHoverController*>(QString(), Qt::FindDirectChildrenOnly);
}

bool CommandHoverController::isEnabled() {
    return AppDefaults::shared().boolean(enabledDefault).value_or(true);
}

bool CommandHoverController::isSameToken(std::size_t a, std::size_t b, std::string_view line) {
    const auto tokens = CommandExplainer::tokenize(line);
    // Two positions outside every token both give nullopt, and those compare equal.
    return tokenIndex(tokens, a) == tokenIndex(tokens, b);
}

// A 200 by 50 bubble for a pointer at (100, 40) in an 800 by 600 host: above would be y = 40 - 50
// - 12 = -22, less than the inset, so y becomes 40 + 18 = 58, and x is 100 - 24 = 76. With the
// pointer at x = 790, 766 is cut to 800 - 200 - 4 = 596.
QRect CommandHoverController::bubbleFrame(QSize bubble, QPoint pointer, QSize host) {
    int y = pointer.y() - bubble.height() - abovePointer;
    if (y < edgeInset) y = pointer.y() + belowPointer;
    const int x = std::min(host.width() - bubble.width() - edgeInset,
                           std::max(pointer.x() - leftOfPointer, edgeInset));
    return {x, y, bubble.width(), bubble.height()};
}

ExplainBubble* CommandHoverController::bubble() const {
    return bubble_;
}

void CommandHoverController::hidePeek() {
    if (peek_.hide) peek_.hide();
}

bool CommandHoverController::isArmed() const {
    return timer_->isActive();
}

// Asks the terminal anew on each call, so the answer is the command line as it stands now, not as
// it was when the timer was armed.
std::optional<CommandHoverController::Hovered> CommandHoverController::hoveredAt(Cell cell) const {
    if (!host_) return std::nullopt;
    const auto& terminal = host_->surfaceSession();
    if (!terminal) return std::nullopt;
    auto hovered = terminal->hoveredCommand(cell.column, cell.row);
    if (!hovered) return std::nullopt;
    return Hovered{std::move(hovered->line), hovered->offset};
}

void CommandHoverController::mouseMoved(std::int64_t column, std::int64_t row, QPoint point) {
    // The peek is asked before the setting is read, so it keeps working when explanations are
    // turned off.
    const bool peekTakes = peek_.hover && peek_.hover(column, row, point);
    if (peekTakes || !isEnabled()) {
        hide();
        return;
    }
    // The bubble is a child of the surface, so its geometry and the point share coordinates. This
    // lets the pointer travel to the button without the cells it crosses removing the bubble.
    if (bubble_ && bubble_->geometry()
                       .adjusted(-bubbleSlop, -bubbleSlop, bubbleSlop, bubbleSlop)
                       .contains(point)) {
        timer_->stop();
        return;
    }
    const Cell cell{column, row};
    // Moves inside one cell do not restart the delay, so a slightly trembling pointer still counts
    // as resting.
    if (pending_ == cell) return;
    pending_ = cell;
    timer_->stop();
    // Moving along the word already explained keeps its bubble. The line must match as well as the
    // token: after an edit the stored offset would refer to different text.
    if (shownFor_) {
        const auto hovered = hoveredAt(cell);
        if (hovered && hovered->line == shownFor_->line &&
            isSameToken(static_cast<std::size_t>(hovered->offset),
                        static_cast<std::size_t>(shownFor_->offset), hovered->line))
            return;
    }
    // Must come before arming, because hide() stops the timer. It also raises the generation, so a
    // lookup still running for the previous cell cannot show its result.
    hide();
    armedCell_ = cell;
    armedPoint_ = point;
    timer_->start();
}

void CommandHoverController::hide() {
    timer_->stop();
    ++generation_;
    if (bubble_) {
        // The bubble's own button can lead here through showAll, so the bubble must outlive its
        // click handler and is deleted later from the event loop. The pointer is cleared at once,
        // since the QPointer alone would stay set until that deletion.
        bubble_->hide();
        bubble_->deleteLater();
    }
    bubble_ = nullptr;
    shownFor_.reset();
}

void CommandHoverController::timerFired() {
    const auto hovered = hoveredAt(armedCell_);
    // The line may have changed during the delay. A negative offset stops here, before the cast to
    // an unsigned type would turn it into a huge position.
    if (!hovered || hovered->offset < 0) return;
    const std::uint64_t generation = ++generation_;
    const QPoint point = armedPoint_;
    QPointer<CommandHoverController> self(this);
    // The work takes copies of the line, point and generation and touches no controller state on
    // the queue; self is only carried along there.
    ManPageSource::shared().onQueue([self, hovered = *hovered, point, generation] {
        auto explanation = CommandExplainer::explain(
            hovered.line, static_cast<std::size_t>(hovered.offset),
            [](const std::string& name) { return ManPageSource::shared().page(name); });
        // Posted to the application object because the controller may be gone by now. On the main
        // thread the checks of self and the generation cannot race with hide(): a lookup started
        // as generation 5 is dropped if a key press has made it 6.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, hovered, point, generation, explanation = std::move(explanation)] {
                if (!self || self->generation_ != generation || !explanation) return;
                self->show(*explanation, hovered.line, hovered.offset, point);
            },
            Qt::QueuedConnection);
    });
}

// Expects no bubble on screen: mouseMoved calls hide() before it arms the timer that leads here.
void CommandHoverController::show(const Explanation& explanation, const std::string& line,
                                  std::int64_t offset, QPoint point) {
    if (!host_) return;
    if (!explanation.summary && explanation.flags.empty()) return;
    auto* bubble = new ExplainBubble(explanation);
    // Done before the bubble is measured, because a hidden button takes no room in the layout and
    // the size would come out without it.
    if (explanation.optionCount > 0) {
        QPointer<CommandHoverController> self(this);
        bubble->enableShowAll([self, explanation, line, offset] {
            if (self) self->showAll(explanation, line, offset);
        });
    }
    // The parent comes first so that the geometry is in the surface's coordinates. Setting a
    // parent leaves a widget hidden, hence the explicit show().
    bubble->setParent(host_);
    bubble->setGeometry(bubbleFrame(bubble->fittingSize(), point, host_->size()));
    bubble->show();
    bubble->raise();
    bubble_ = bubble;
    shownFor_ = Hovered{line, offset};
}

void CommandHoverController::showAll(const Explanation& explanation, const std::string& line,
                                     std::int64_t) {
    const auto cached = ManPageSource::shared().cached(explanation.command);
    if (cached.state != ManPageSource::Lookup::State::page || !cached.page) return;
    OptionsPanels* panels = optionsPanels ? optionsPanels() : nullptr;
    if (!panels) return;
    // Fetched at the click rather than when the bubble appeared, since the pane may have left its
    // prompt in between.
    std::optional<Operation> insert = insertAtPrompt ? insertAtPrompt() : std::nullopt;
    std::optional<Operation> replace = replaceAtPrompt ? replaceAtPrompt() : std::nullopt;
    // The explanation and line can be references into the closure the bubble holds. They stay
    // valid for open() below because hide() only schedules the bubble's deletion.
    hide();
    hidePeek();
    // Forgetting the cell lets the same word be explained again once the panel is open.
    pending_.reset();
    panels->open(explanation.command, *cached.page, ManPageSource::shared(), line,
                 std::move(insert), std::move(replace));
}

bool CommandHoverController::pointerMayExplain(Qt::KeyboardModifiers modifiers) const {
    if (!pane_ || !host_ || pane_->isPrivate()) return false;
    if (host_->shouldReportMouse(modifiers) || modifiers.testFlag(Qt::ControlModifier))
        return false;
    const auto& terminal = host_->surfaceSession();
    return terminal && !terminal->isAlternateScreenActive();
}

bool CommandHoverController::eventFilter(QObject* watched, QEvent* event) {
    if (watched != watchedHost_) return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseMove: {
            const auto* move = static_cast<QMouseEvent*>(event);
            // A drag is a selection, not a hover; the press already hid the bubble.
            if (move->buttons() != Qt::NoButton || !host_) break;
            if (!pointerMayExplain(move->modifiers())) {
                hide();
                hidePeek();
                pending_.reset();
                break;
            }
            // The cell decides which word is meant; the unconverted widget position is kept for
            // placing the bubble.
            const QPointF pixel = host_->pixelPoint(move->position());
            const auto cell = host_->gridPoint(pixel.x(), pixel.y());
            mouseMoved(cell.column, cell.row, move->position().toPoint());
            break;
        }
        case QEvent::Leave:
            // The pointer is on no cell now: back on the cell it left, it rests anew.
            pending_.reset();
            [[fallthrough]];
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
            // After a key, press or wheel pending_ stays set, so a small move within the same cell
            // does not bring the bubble back. Only Leave clears it on this path.
            hide();
            hidePeek();
            break;
        default:
            break;
    }
    // The filter only observes: typing, selecting and scrolling still reach the surface.
    return QObject::eventFilter(watched, event);
}

}  // namespace Ombry
