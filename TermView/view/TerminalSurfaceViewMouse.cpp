// The pointer: mouse buttons, motion and the wheel go to the program's mouse reporting when it
// tracks the mouse (Shift bypasses it), otherwise to selection, fold markers, cursor clicks,
// links, the middle-click paste of the primary selection and scrolling.

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLineF>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

#include "TermView/keyboard/KeyMapping.h"
#include "TermView/view/TerminalSurfaceView.h"

namespace TermView {
namespace {

using TermEngine::KeyInput;
using TermEngine::MouseReporter;
using TermEngine::SelectionController;
using Button = MouseReporter::Button;
using Action = MouseReporter::Action;

// These numbers are the entries of reportedButtons_, the buttons whose press was reported to the
// program.
constexpr int leftButton = 0;
constexpr int rightButton = 1;
constexpr int middleButton = 2;

// A finite value in [0, 2^32) truncated; anything else 0.
std::uint32_t pixels32(double value) {
    // Casting a value outside the target's range is undefined, so it is tested first: 17.9 gives
    // 17, while -3, NaN and 4294967296 give 0.
    if (!std::isfinite(value) || value < 0 || value >= 4294967296.0) return 0;
    return static_cast<std::uint32_t>(value);
}

// A finite value in (-2^63, 2^63) truncated toward zero; anything else 0.
std::int64_t cells64(double value) {
    // The bound lies a little below 2^63, which is about 9.22e18, so the cast stays defined.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) return 0;
    return static_cast<std::int64_t>(value);
}

// Sends presses without releases and tells whether at least one was accepted.
bool sendArrows(const TermSession::TerminalSurfaceSession& session, std::uint32_t key,
                std::int64_t count) {
    bool sent = false;
    for (std::int64_t step = 0; step < count; ++step) {
        KeyInput arrow;
        arrow.key = key;
        arrow.action = KeyInput::Action::press;
        // The send stands on the left of the ||, so it runs at each step; the other way round, the
        // first success would end the sending.
        sent = session.send(arrow) || sent;
    }
    return sent;
}

}  // namespace

// Copies what is needed out of the event, which is gone once its handler returns. countClick and
// autoscrollTick use samples from earlier events.
TerminalSurfaceView::PointerSample TerminalSurfaceView::sampleOf(const QSinglePointEvent& event) {
    return PointerSample{event.position(), event.modifiers(), event.timestamp()};
}

bool TerminalSurfaceView::shouldReportMouse(Qt::KeyboardModifiers modifiers) const {
    if (modifiers.testFlag(Qt::ShiftModifier)) return false;
    return session_->isMouseReportingActive();
}

// Cell metrics and padding are in device pixels, so a pointer position must pass through here
// before it is compared with them.
QPointF TerminalSurfaceView::pixelPoint(const QPointF& logical) const {
    return logical * backingScale();
}

// Describes the view to the reporter in whole device pixels. What the grid leaves over becomes the
// right and bottom padding: a width of 1000 with a left padding of 8 and 60 columns of 16 leaves
// 1000 - 968 = 32.
MouseReporter::Geometry TerminalSurfaceView::mouseGeometry() const {
    const double scale = backingScale();
    MouseReporter::Geometry geometry;
    geometry.screenWidth = pixels32(width() * scale);
    geometry.screenHeight = pixels32(height() * scale);
    geometry.cellWidth = pixels32(geo_.metrics.cellWidth);
    geometry.cellHeight = pixels32(geo_.metrics.cellHeight);
    geometry.paddingLeft = pixels32(geo_.paddingX);
    geometry.paddingTop = pixels32(geo_.paddingY);
    const auto gridWidth = pixels32(static_cast<float>(grid_.cols) * geo_.metrics.cellWidth);
    const auto gridHeight = pixels32(static_cast<float>(grid_.rows) * geo_.metrics.cellHeight);
    // Added in 64 bits, as two 32-bit values could wrap.
    const std::uint64_t usedWidth = std::uint64_t{geometry.paddingLeft} + gridWidth;
    const std::uint64_t usedHeight = std::uint64_t{geometry.paddingTop} + gridHeight;
    // A grid wider than the view, as may happen during a resize, gives 0; the unsigned subtraction
    // would otherwise wrap to a huge padding.
    geometry.paddingRight = usedWidth < geometry.screenWidth
                                ? static_cast<std::uint32_t>(geometry.screenWidth - usedWidth)
                                : 0;
    geometry.paddingBottom = usedHeight < geometry.screenHeight
                                 ? static_cast<std::uint32_t>(geometry.screenHeight - usedHeight)
                                 : 0;
    return geometry;
}

// Also tells the reporter whether a reported button is down. Callers therefore update
// reportedButtons_ first: a press is already counted, and the release of the last button no longer
// is.
bool TerminalSurfaceView::reportMouse(Action action, Button button, const PointerSample& sample) {
    const QPointF position = pixelPoint(sample.position);
    return mouse_->report(action, button, position.x(), position.y(),
                          KeyMapping::modifiers(sample.modifiers).rawValue,
                          !reportedButtons_.empty(), mouseGeometry());
}

bool TerminalSurfaceView::reportMouseDown(Button button, int buttonNumber,
                                          const PointerSample& sample) {
    if (!shouldReportMouse(sample.modifiers)) return false;
    // With the gate closed the press is swallowed: true keeps the caller from starting a selection
    // or paste, and since the button is not recorded, its release is not reported either.
    if (!inputGateAdmits()) return true;
    reportedButtons_.insert(buttonNumber);
    reportMouse(Action::press, button, sample);
    return true;
}

bool TerminalSurfaceView::reportMouseUp(Button button, int buttonNumber,
                                        const PointerSample& sample) {
    // The recorded press decides, not the present modifiers, so a program that saw the press gets
    // the release even if Shift went down in between.
    if (reportedButtons_.erase(buttonNumber) == 0) return false;
    reportMouse(Action::release, button, sample);
    return true;
}

TerminalSurfaceView::GridPoint TerminalSurfaceView::gridPoint(const PointerSample& sample) const {
    const QPointF pixel = pixelPoint(sample.position);
    return gridPoint(pixel.x(), pixel.y());
}

// Turns a pixel into a grid cell. The column on screen is mapped to the logical one, which differs
// in right-to-left text, and x is moved to the matching place in the logical cell. Row and column
// are not clamped here and may lie outside the grid.
TerminalSurfaceView::GridPoint TerminalSurfaceView::gridPoint(double pixelX, double pixelY) const {
    const float rowValue = (static_cast<float>(pixelY) - geo_.paddingY) / geo_.metrics.cellHeight;
    const std::int64_t row = cells64(rowValue);
    const double columnValue = (pixelX - geo_.paddingX) / geo_.metrics.cellWidth;
    const std::int64_t visual = cells64(columnValue);
    // Clamped before the casts, since the session takes plain ints.
    const auto [logical, rightToLeft] = session_->bidiLogicalColumn(
        static_cast<int>(std::clamp<std::int64_t>(visual, INT32_MIN, INT32_MAX)),
        static_cast<int>(std::clamp<std::int64_t>(row, INT32_MIN, INT32_MAX)));
    double x = pixelX;
    // Keeps the place within the cell and mirrors it for right-to-left text. With cells of 10 and
    // no padding, pixel 53 is 0.3 into column 5; if that is logical column 2 read right to left, x
    // becomes (2 + 0.7) * 10 = 27.
    if (logical != visual || rightToLeft) {
        double fraction = columnValue - static_cast<double>(visual);
        if (rightToLeft) fraction = 1 - fraction;
        x = (logical + fraction) * geo_.metrics.cellWidth + geo_.paddingX;
    }
    return GridPoint{logical, row, x};
}

// Hands one phase of a mouse selection to the controller. The cell is clamped into the grid, while
// x and y stay as they are, so the controller can see how far outside the pointer is.
void TerminalSurfaceView::handleSelection(SelectionController::Phase phase,
                                          const PointerSample& sample) {
    const GridPoint point = gridPoint(sample);
    const double y = pixelPoint(sample.position).y();
    SelectionController::Geometry geometry;
    geometry.columns = grid_.cols;
    geometry.cellWidth = pixels32(geo_.metrics.cellWidth);
    geometry.paddingLeft = pixels32(geo_.paddingX);
    geometry.screenHeight = pixels32(height() * backingScale());
    // Taking at least 1 keeps the upper bound at 0 or more for an empty grid; std::clamp needs a
    // lower bound that is not above the upper one.
    const std::int64_t lastColumn = std::max<std::int64_t>(grid_.cols, 1) - 1;
    const std::int64_t lastRow = std::max<std::int64_t>(grid_.rows, 1) - 1;
    // With 80 columns, a drag at column 95 selects to 79. The timestamp goes from milliseconds to
    // nanoseconds.
    selection_->handle(phase, std::clamp<std::int64_t>(point.column, 0, lastColumn),
                       std::clamp<std::int64_t>(point.row, 0, lastRow), point.x, y,
                       sample.timestampMilliseconds * 1'000'000ULL, geometry,
                       sample.modifiers.testFlag(Qt::AltModifier));
    requestRender();
}

// Counts presses in quick succession at nearly one spot. Each is compared with the one before it,
// not the first: with an interval of 400 ms, presses at 0, 300 and 600 count 1, 2 and 3.
int TerminalSurfaceView::countClick(const PointerSample& sample) {
    const auto interval =
        static_cast<std::uint64_t>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    // The timestamps are unsigned, so an earlier one is ruled out before subtracting. The distance
    // is measured in device pixels.
    const bool repeated =
        lastPress_ && sample.timestampMilliseconds >= lastPress_->timestampMilliseconds &&
        sample.timestampMilliseconds - lastPress_->timestampMilliseconds <= interval &&
        QLineF(pixelPoint(sample.position), pixelPoint(lastPress_->position)).length() <=
            repeatClickDistance;
    clickCount_ = repeated ? clickCount_ + 1 : 1;
    lastPress_ = sample;
    return clickCount_;
}

// ---- Buttons ----

void TerminalSurfaceView::mousePressEvent(QMouseEvent* event) {
    const PointerSample sample = sampleOf(*event);
    event->accept();
    switch (event->button()) {
        case Qt::LeftButton:
            leftMouseDown(sample);
            return;
        case Qt::RightButton:
            // Reset at each right press and read by contextMenuEvent, which may follow it.
            rightPressReported_ = false;
            if (!shouldReportMouse(sample.modifiers)) {
                event->ignore();  // the context menu's turn
                return;
            }
            // Set before the gate is asked, so a press the gate holds back opens no context menu
            // either.
            rightPressReported_ = true;
            if (!inputGateAdmits()) return;
            reportedButtons_.insert(rightButton);
            reportMouse(Action::press, Button::right, sample);
            return;
        case Qt::MiddleButton:
            // False means that the program does not get the press; only then does the button paste
            // the primary selection.
            if (!reportMouseDown(Button::middle, middleButton, sample))
                pasteFromPasteboard(QClipboard::Selection);
            return;
        default:
            event->ignore();
            return;
    }
}

void TerminalSurfaceView::mouseMoveEvent(QMouseEvent* event) {
    const PointerSample sample = sampleOf(*event);
    const Qt::MouseButtons held = event->buttons();
    // With several buttons held, the first of left, right and middle takes the motion.
    if (held.testFlag(Qt::LeftButton)) {
        leftMouseDragged(sample);
    } else if (held.testFlag(Qt::RightButton)) {
        // Motion with a button down is reported only if its press was, so a program never sees a
        // drag without a start.
        if (reportedButtons_.contains(rightButton))
            reportMouse(Action::motion, Button::right, sample);
    } else if (held.testFlag(Qt::MiddleButton)) {
        if (reportedButtons_.contains(middleButton))
            reportMouse(Action::motion, Button::middle, sample);
    } else {
        // Motion without a button is offered to the reporter, and the hovered link is refreshed in
        // either case.
        if (shouldReportMouse(sample.modifiers) && inputGateAdmits()) {
            reportMouse(Action::motion, Button::none, sample);
        }
        refreshHoverLink(sample.modifiers);
    }
}

void TerminalSurfaceView::mouseReleaseEvent(QMouseEvent* event) {
    const PointerSample sample = sampleOf(*event);
    switch (event->button()) {
        case Qt::LeftButton:
            leftMouseUp(sample);
            return;
        case Qt::RightButton:
            // A release whose press was not reported is passed on, as the press was.
            if (!reportMouseUp(Button::right, rightButton, sample)) event->ignore();
            return;
        case Qt::MiddleButton:
            reportMouseUp(Button::middle, middleButton, sample);
            return;
        default:
            event->ignore();
            return;
    }
}

void TerminalSurfaceView::contextMenuEvent(QContextMenuEvent* event) {
    // A right press that went to the program opens no menu.
    if (event->reason() == QContextMenuEvent::Mouse && rightPressReported_) {
        // The test of the reason leaves a menu opened from the keyboard alone.
        event->accept();
        return;
    }
    QWidget::contextMenuEvent(event);
}

void TerminalSurfaceView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // No motion arrives once the pointer has left, so the link would otherwise stay lit.
    updateHoverLink(std::nullopt);
}

// Offers the press to a link, the program's mouse reporting, a fold marker and the selection, in
// that order. Whoever takes it returns early with selectionPressed_ still false, so the later drag
// and release do not select.
void TerminalSurfaceView::leftMouseDown(const PointerSample& sample) {
    // Counted before the early returns, so presses that end elsewhere count too.
    const int clicks = countClick(sample);
    selectionPressed_ = false;
    // A click ends the reading range; copySelection would otherwise go on preferring it to the new
    // selection.
    accessibilityReadingRange_.reset();
    setFocus(Qt::MouseFocusReason);

    // Ctrl alone opens a link while the program does not track the mouse. When it does, Ctrl+click
    // belongs to the program and Shift must be held as well.
    const bool linkClick =
        sample.modifiers.testFlag(Qt::ControlModifier) &&
        (sample.modifiers.testFlag(Qt::ShiftModifier) || !session_->isMouseReportingActive());
    if (linkClick) {
        const GridPoint point = gridPoint(sample);
        // Without a link under the pointer, the click goes on as an ordinary one.
        if (const auto found = session_->link(point.column, point.row)) {
            openLink(QString::fromStdString(found->url));
            return;
        }
    }
    if (reportMouseDown(Button::left, leftButton, sample)) return;
    if (foldClick(sample)) return;

    constexpr auto anyModifier =
        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    // Only noted here and carried out on release, because a drag may still turn the press into a
    // selection. It takes a single click without modifiers, at the prompt, outside the alternate
    // screen.
    pendingCursorClick_ = clicks == 1 && (sample.modifiers & anyModifier) == 0 && atPrompt_ &&
                          !session_->isAlternateScreenActive();
    selectionPressed_ = true;
    // Shift+click extends the selection to the cell, by the unit it was made in.
    handleSelection(sample.modifiers.testFlag(Qt::ShiftModifier)
                        ? SelectionController::Phase::extend
                        : SelectionController::Phase::press,
                    sample);
}

// Returns true if the click was used up by folding. With false, leftMouseDown goes on to start a
// selection.
bool TerminalSurfaceView::foldClick(const PointerSample& sample) {
    const auto& session = *session_;
    const std::int64_t row = gridPoint(sample).row;
    const double x = pixelPoint(sample.position).x();
    // A click counts in the left padding at any row, or anywhere on the summary row of a fold.
    if (x >= geo_.paddingX && !(session.canFold() && session.isFoldSummary(row))) return false;
    // Alt acts on all blocks instead of one: it unfolds them, or has them scanned again when
    // folding is not possible at present.
    if (sample.modifiers.testFlag(Qt::AltModifier) && session.isFolded(row).has_value()) {
        if (session.canFold()) {
            session.unfoldAll();
        } else {
            session.rescanCommandBlocks();
        }
        setForceFrame(true);
        requestRender();
        return true;
    }
    if (!session.toggleFold(row)) return false;
    setForceFrame(true);
    requestRender();
    return true;
}

void TerminalSurfaceView::leftMouseDragged(const PointerSample& sample) {
    // A drag whose press went to the program stays with it, even if Shift is pressed on the way.
    if (reportedButtons_.contains(leftButton)) {
        reportMouse(Action::motion, Button::left, sample);
        return;
    }
    // A press that opened a link, folded a block or was swallowed by the input gate starts no
    // selection: its drags must not extend an older one.
    if (!selectionPressed_) return;
    // Once dragged, the press is a selection and no longer moves the cursor.
    pendingCursorClick_ = false;
    // Kept for autoscrollTick, which repeats it while the pointer rests outside the view.
    lastDragEvent_ = sample;
    handleSelection(SelectionController::Phase::drag, sample);
    const double y = sample.position.y();
    if (y < 0 || y > height()) {
        // A running timer is left alone; starting it again at each motion would keep putting off
        // its next tick.
        if (!autoscrollTimer_->isActive()) autoscrollTimer_->start(autoscrollMilliseconds);
    } else {
        stopAutoscroll();
    }
}

bool TerminalSurfaceView::isAutoscrolling() const {
    return autoscrollTimer_->isActive();
}

void TerminalSurfaceView::stopAutoscroll() {
    autoscrollTimer_->stop();
}

// Scrolls one row toward the side the pointer left by and repeats the last drag there, so the
// selection grows without further motion events.
void TerminalSurfaceView::autoscrollTick() {
    if (!lastDragEvent_) return;
    session_->scroll(lastDragEvent_->position.y() < 0 ? -1 : 1);
    handleSelection(SelectionController::Phase::drag, *lastDragEvent_);
}

void TerminalSurfaceView::leftMouseUp(const PointerSample& sample) {
    // A release the program is owed goes to it alone; such a press started neither a selection nor
    // autoscrolling.
    if (reportMouseUp(Button::left, leftButton, sample)) return;
    stopAutoscroll();
    // Reads the flag and clears it in one step, so a press yields at most one finished selection.
    if (!std::exchange(selectionPressed_, false)) return;
    handleSelection(SelectionController::Phase::release, sample);
    // Tried after the selection has had its release phase. If the cursor moves, the method ends
    // here and neither clipboard is written.
    if (pendingCursorClick_) {
        pendingCursorClick_ = false;
        if (cursorClick(sample)) return;
    }
    const auto text = session_->selectionText();
    if (!text || text->empty()) return;
    // The platform's selection buffer always follows the selection.
    copyToPasteboard(*text, QClipboard::Selection);
    if (copiesOnSelect_) copyToPasteboard(*text, QClipboard::Clipboard);
}

// Moves the prompt's cursor to the clicked cell by sending arrow keys: an offset of -5 sends five
// left arrows. False leaves the click to the selection.
bool TerminalSurfaceView::cursorClick(const PointerSample& sample) {
    const auto& session = *session_;
    const GridPoint point = gridPoint(sample);
    const auto offset = session.promptCursorOffset(point.column, point.row);
    // The gate comes last, so it is asked only when there is a distance to move.
    if (!offset || *offset == 0 || !admitUserInput()) return false;
    // Capped, so that one click cannot send an unbounded run of keys.
    const std::int64_t steps = std::min<std::int64_t>(std::llabs(*offset), maximumCursorClickSteps);
    sendArrows(
        session,
        *offset < 0 ? TermEngine::TesseltKeyRaw::arrowLeft : TermEngine::TesseltKeyRaw::arrowRight,
        steps);
    inputDidReset();
    // The press had started a selection at this cell, which is no longer wanted.
    session.clearSelection();
    requestRender();
    return true;
}

// ---- Wheel ----

namespace {

// Adds the movement to the remainder and takes out the whole steps of stepSize it now holds,
// toward zero, at most TerminalSurfaceView::maximumWheelSteps either way: what lies beyond is
// dropped with the event, and a movement that is no number moves nothing.
std::int64_t takeWholeSteps(double& remainder, double movement, double stepSize) {
    constexpr auto bound = static_cast<double>(TerminalSurfaceView::maximumWheelSteps);
    // Returns before the remainder is touched; a NaN added to it would spoil each later event.
    if (!std::isfinite(movement) || !std::isfinite(remainder + movement)) return 0;
    remainder += movement;
    // With a remainder of 12, a movement of 30 and steps of 20, the sum 42 gives 2 steps and
    // leaves 2. A sum of -7 gives none and stays for the next event.
    const double whole = std::trunc(remainder / stepSize);
    if (std::fabs(whole) > bound) {
        // Only the part below one step is kept, so the excess of a huge movement does not go on
        // scrolling with later events.
        remainder = std::fmod(remainder, stepSize);
        return static_cast<std::int64_t>(std::copysign(bound, whole));
    }
    remainder -= whole * stepSize;
    return static_cast<std::int64_t>(whole);
}

}  // namespace

void TerminalSurfaceView::wheelEvent(QWheelEvent* event) {
    event->accept();
    const double lineHeight = geo_.metrics.cellHeight / backingScale();
    // The height is a divisor below. The negated test rejects NaN as well as 0.
    if (!(lineHeight > 0)) return;
    const PointerSample sample = sampleOf(*event);
    const QPoint angle = event->angleDelta();
    const QPoint pixels = event->pixelDelta();
    if (shouldReportMouse(sample.modifiers)) {
        // A program that reads the mouse gets one report per notch, as from every terminal;
        // a device that gives only pixels reports one per row.
        const double notches = angle.y() != 0 || pixels.isNull()
                                   ? angle.y() / angleDeltaPerNotch
                                   : pixels.y() / lineHeight;
        // Reporting has its own accumulator, as it counts notches while the scrolling one counts
        // logical pixels.
        reportWheel(takeWholeSteps(wheelNotchAccumulator_, notches, 1.0), sample);
        return;
    }
    double delta = 0;
    // Scrolling prefers the finer pixel movement, whereas the reporting above prefers the angle.
    if (!pixels.isNull()) {
        delta = pixels.y();
    } else {
        // A wheel that counts notches: the desktop's lines per notch.
        delta = angle.y() / angleDeltaPerNotch * QApplication::wheelScrollLines() * lineHeight;
    }
    // With a row height of 20 and 3 lines a notch, one notch moves 60 and so scrolls 3 rows. Small
    // movements add up until they fill a row.
    if (const std::int64_t rows = takeWholeSteps(scrollAccumulator_, delta, lineHeight))
        scrollRows(rows);
}

// Each notch is one press of a wheel button, up for a positive count, with no release to follow.
// Position and geometry are the same for all reports of one event, so they are worked out once.
void TerminalSurfaceView::reportWheel(std::int64_t notches, const PointerSample& sample) {
    if (notches == 0 || !inputGateAdmits()) return;
    const QPointF position = pixelPoint(sample.position);
    const auto geometry = mouseGeometry();
    const auto mods = KeyMapping::modifiers(sample.modifiers).rawValue;
    for (std::int64_t step = 0; step < std::llabs(notches); ++step) {
        mouse_->report(Action::press, notches > 0 ? Button::wheelUp : Button::wheelDown,
                       position.x(), position.y(), mods, false, geometry);
    }
    requestRender();
}

// A positive count moves toward earlier text. In the alternate screen the movement becomes arrow
// keys, which are input and need the gate; otherwise only the view scrolls, and the gate is not
// asked.
void TerminalSurfaceView::scrollRows(std::int64_t rows) {
    const auto& session = *session_;
    if (session.isAlternateScreenActive()) {
        if (!inputGateAdmits()) return;
        sendArrows(
            session,
            rows > 0 ? TermEngine::TesseltKeyRaw::arrowUp : TermEngine::TesseltKeyRaw::arrowDown,
            std::llabs(rows));
        requestRender();
        return;
    }
    // The session counts the other way, with negative rows going up, so the sign is turned.
    session.scroll(-rows);
    requestRender();
}

}  // namespace TermView
