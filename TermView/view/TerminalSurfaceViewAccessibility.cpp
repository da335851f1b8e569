// The view's visible text for assistive technologies: the text of the last rendered frame,
// collected only once something asked, with a reading range an assistive technology may set,
// coalesced change notifications, and geometry for ranges and points. Empty in screenshot mode.

#include <QAccessible>
#include <QTimer>
#include <cmath>

#include "TermView/view/TerminalSurfaceView.h"

namespace TermView {
namespace {

using TermRender::TerminalTextSnapshot;
using TermRender::TextRange;

// The answer for a point that lies on no cell: notFound as the location, so a caller can tell it
// from an empty range at a real index.
constexpr TextRange noRange{TextRange::notFound, 0};

}  // namespace

// Starts the collecting on the first call; later calls return at the flag. The text queries here
// call this before they read accessibilityText_, so an early answer may come from the text held so
// far, while newer text comes in through applyAccessibilityText.
void TerminalSurfaceView::requestAccessibilityText() {
    // Stands before the early return, so that a query made after screenshot mode was turned on
    // still empties the stored text.
    if (session_->screenshotModeOn()) applyAccessibilityText(TerminalTextSnapshot::empty());
    if (accessibilityTextRequested_) return;
    accessibilityTextRequested_ = true;
    // The capture callback can outlive the view. The QPointer turns null when the view is
    // destroyed, and a late snapshot is then ignored.
    const QPointer<TerminalSurfaceView> self(this);
    drawing_->captureAccessibilityText([self](const TerminalTextSnapshot& snapshot) {
        if (self) self->applyAccessibilityText(snapshot);
    });
    // The text comes with a rendered frame, so one is asked for even if the terminal has nothing
    // new to draw.
    setForceFrame(true);
    requestRender();
}

// Replaces the stored snapshot. The tests for a change and for the reading range compare old text
// with new, so both must run before the assignment.
void TerminalSurfaceView::applyAccessibilityText(const TerminalTextSnapshot& given) {
    // The mode is tested again here because a capture that began earlier can still deliver text
    // after the mode was turned on.
    const TerminalTextSnapshot& snapshot =
        session_->screenshotModeOn() ? TerminalTextSnapshot::empty() : given;
    // Only the text and the insertion point count as a change. A snapshot that differs just in its
    // cells or its truncated flag is stored without a notification.
    const bool changed = snapshot.text != accessibilityText_.text ||
                         snapshot.insertionPoint != accessibilityText_.insertionPoint;
    // A reading range whose text the output replaced is dropped rather than left on other text.
    if (accessibilityReadingRange_ && snapshot.string(*accessibilityReadingRange_) !=
                                          accessibilityText_.string(*accessibilityReadingRange_)) {
        accessibilityReadingRange_.reset();
    }
    accessibilityText_ = snapshot;
    // The comparison above also passes when neither snapshot yields a string for the range, so the
    // range is checked against the new text as well.
    if (accessibilityReadingRange_ &&
        !accessibilityText_.validRange(accessibilityReadingRange_->location,
                                       accessibilityReadingRange_->length)) {
        accessibilityReadingRange_.reset();
    }
    // While a notification is pending, further changes only update the stored text. The timer's
    // one notification then reports whatever text is stored when it fires.
    if (changed && !accessibilityNotificationPending_) {
        accessibilityNotificationPending_ = true;
        const QPointer<TerminalSurfaceView> self(this);
        QTimer::singleShot(accessibilityNotificationMilliseconds, this, [self] {
            if (self) self->postAccessibilityChanges();
        });
    }
}

void TerminalSurfaceView::postAccessibilityChanges() {
    // Cleared before the early return: if it stayed set for a hidden view, no later change could
    // schedule a notification.
    accessibilityNotificationPending_ = false;
    // Changes in a hidden view are dropped, not queued; the next change after it is shown is
    // announced with the full text.
    if (!window() || !isVisible()) return;
    QAccessibleValueChangeEvent value(this, QString::fromStdU16String(accessibilityText_.text));
    postAccessibilityNotification(value);
    if (hasFocus()) {
        const TextRange selected = accessibilitySelectedTextRange();
        QAccessibleTextSelectionEvent selection(this, static_cast<int>(selected.location),
                                                static_cast<int>(selected.end()));
        postAccessibilityNotification(selection);
    }
}

void TerminalSurfaceView::postAccessibilityNotification(QAccessibleEvent& event) {
    QAccessible::updateAccessibility(&event);
}

// Unlike the text queries, this starts no capture. It looks at the truncated flag of the snapshot
// that is stored.
QString TerminalSurfaceView::accessibilityHelp() const {
    if (accessibilityText_.truncated) {
        return tr(
            "Live terminal viewport. Very large text clusters are limited for accessibility. "
            "Resize or "
            "copy a smaller selection to inspect more.");
    }
    return tr(
        "Live terminal viewport. Type to send input to the running program. Read text by character "
        "or "
        "line; use the terminal's scroll and prompt navigation to read earlier output.");
}

std::int64_t TerminalSurfaceView::accessibilityNumberOfCharacters() {
    requestAccessibilityText();
    return accessibilityText_.length();
}

std::int64_t TerminalSurfaceView::accessibilityInsertionPointLineNumber() {
    requestAccessibilityText();
    return accessibilityText_.line(accessibilityText_.insertionPoint);
}

// A reading range set by the assistive technology wins over the caret. Without one, the answer is
// an empty range at the insertion point.
TextRange TerminalSurfaceView::accessibilitySelectedTextRange() {
    requestAccessibilityText();
    if (accessibilityReadingRange_) return *accessibilityReadingRange_;
    return TextRange{accessibilityText_.insertionPoint, 0};
}

// An invalid range is ignored and leaves the earlier one in place. The range does not touch the
// session's own selection, but copySelection prefers it once its length is at least 1. The event
// is posted at once, not through the timer.
void TerminalSurfaceView::setAccessibilitySelectedTextRange(TextRange range) {
    requestAccessibilityText();
    if (!accessibilityText_.validRange(range.location, range.length)) return;
    accessibilityReadingRange_ = range;
    QAccessibleTextSelectionEvent event(this, static_cast<int>(range.location),
                                        static_cast<int>(range.end()));
    postAccessibilityNotification(event);
}

std::optional<std::u16string> TerminalSurfaceView::accessibilitySelectedText() {
    return accessibilityText_.string(accessibilitySelectedTextRange());
}

std::optional<std::u16string> TerminalSurfaceView::accessibilityStringForRange(TextRange range) {
    requestAccessibilityText();
    return accessibilityText_.string(range);
}

TextRange TerminalSurfaceView::accessibilityRangeForLine(std::int64_t line) {
    requestAccessibilityText();
    return accessibilityText_.lineRange(line);
}

std::int64_t TerminalSurfaceView::accessibilityLineForIndex(std::int64_t index) {
    requestAccessibilityText();
    return accessibilityText_.line(index);
}

TextRange TerminalSurfaceView::accessibilityRangeForIndex(std::int64_t index) {
    requestAccessibilityText();
    return accessibilityText_.characterRange(index);
}

// Gives the global rectangle around the cells a range touches. Metrics and padding are in device
// pixels and are divided by the scale: with a cell width of 16, a padding of 8 and a scale of 2,
// column 3 starts at 3 * 8 + 4 = 28.
QRect TerminalSurfaceView::accessibilityFrameForRange(TextRange range) {
    requestAccessibilityText();
    const TerminalTextSnapshot& text = accessibilityText_;
    if (!text.validRange(range.location, range.length) || !window()) return {};
    const double scale = std::max(1.0, backingScale());
    const double cellWidth = geo_.metrics.cellWidth / scale;
    const double cellHeight = geo_.metrics.cellHeight / scale;
    const double left = geo_.paddingX / scale;
    const double top = geo_.paddingY / scale;
    const auto cellRect = [&](std::int64_t column, std::int64_t row, std::int64_t widthInColumns) {
        return QRectF(column * cellWidth + left, row * cellHeight + top, cellWidth * widthInColumns,
                      cellHeight);
    };

    QRectF frame;
    // The caret may stand where there is no text cell, so its own cell is taken first; a text cell
    // holding the same index is united with it below.
    if (range.length == 0 && range.location == text.insertionPoint && text.caret) {
        frame = cellRect(text.caret->column, text.caret->row, 1);
    }
    for (const auto& cell : text.cells) {
        // An empty range touches the cell that holds its index; any other range must overlap the
        // cell. For indexes 4 up to 7, a cell covering 6 to 8 touches since 6 < 7, and one
        // starting at 7 does not.
        const bool touches = range.length == 0 ? cell.range.location <= range.location &&
                                                     range.location < cell.range.end()
                                               : std::max(cell.range.location, range.location) <
                                                     std::min(cell.range.end(), range.end());
        if (touches)
            frame = frame.isNull() ? cellRect(cell.column, cell.row, cell.width)
                                   : frame.united(cellRect(cell.column, cell.row, cell.width));
    }
    // No cell covers the range, so the first column of its line stands in. An index that belongs
    // to no line gives an empty rectangle.
    if (frame.isNull()) {
        const std::int64_t line = text.line(range.location);
        if (line == TextRange::notFound) return {};
        frame = QRectF(left, top + line * cellHeight, cellWidth, cellHeight);
    }
    return QRect(mapToGlobal(frame.topLeft()).toPoint(), frame.size().toSize());
}

TextRange TerminalSurfaceView::accessibilityRangeForPosition(const QPoint& globalPoint) {
    requestAccessibilityText();
    if (!window()) return noRange;
    const QPointF point = mapFromGlobal(QPointF(globalPoint));
    if (!std::isfinite(point.x()) || !std::isfinite(point.y()) || !QRectF(rect()).contains(point))
        return noRange;
    const double scale = std::max(1.0, backingScale());
    // Rounded down, not toward zero: with a padding of 8 and a cell width of 16, a point at 4
    // gives -0.25 and so column -1, which is rejected below. Truncation would make it column 0.
    const double row = std::floor((point.y() * scale - geo_.paddingY) / geo_.metrics.cellHeight);
    const double column = std::floor((point.x() * scale - geo_.paddingX) / geo_.metrics.cellWidth);
    // Written as a negated test so that NaN, as from 0 / 0 with empty metrics, is rejected too.
    if (!(row >= 0 && column >= 0)) return noRange;
    for (const auto& cell : accessibilityText_.cells) {
        // A wide cell answers for each column it spans: one at column 4 with width 2 matches 4 and
        // 5.
        if (cell.row == row && cell.column <= column && column < cell.column + cell.width)
            return cell.range;
    }
    return noRange;
}

}  // namespace TermView
