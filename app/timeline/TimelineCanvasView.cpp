// The timeline canvas: drawing, hit testing and input.
#include "app/timeline/TimelineCanvasView.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>

#include "OmbryLibrary/history/HistoryEntry.h"
#include "OmbryLibrary/timeline/TimelineTicks.h"
#include "app/timeline/TimelineLine.h"

namespace Ombry {

using OmbryLibrary::HistoryEntry;
using OmbryLibrary::Timeline;
using OmbryLibrary::TimeRange;

namespace {

namespace SystemColor {
// Gray serves twice: for bars whose command has no exit code and for the host chip of local lanes.
const QColor gray(142, 142, 147);
const QColor red(255, 69, 58);
const QColor green(48, 209, 88);
// hostColorIndex picks from this list by position, so reordering it or changing its length gives
// hosts other colours.
const std::array<QColor, TimelineCanvasView::hostColors> hosts{QColor(191, 90, 242),    // purple
                                                               QColor(10, 132, 255),    // blue
                                                               QColor(255, 159, 10),    // orange
                                                               QColor(64, 200, 224),    // teal
                                                               QColor(255, 55, 95),     // pink
                                                               QColor(94, 92, 230),     // indigo
                                                               QColor(172, 142, 104)};  // brown
}  // namespace SystemColor

constexpr double zebraAlpha = 0.035;
constexpr double rangeAlpha = 0.18;
// Bars that are selected or inside the selected range get the strong alpha, all others the faint
// one.
constexpr double strongBar = 0.95;
constexpr double faintBar = 0.65;
constexpr double outlineWidth = 1.5;
constexpr double tickAlpha = 0.5;
constexpr double chipAlpha = 0.8;
constexpr double halfSpan = 0.5;

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

QFont systemFont(double size, QFont::Weight weight = QFont::Normal) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Pixel sizes are whole numbers, so fractional sizes are rounded with halves going up: the
    // chip font's 9.5 becomes 10.
    font.setPixelSize(static_cast<int>(std::lround(size)));
    font.setWeight(weight);
    return font;
}

QFont monospacedFont(double size) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(static_cast<int>(std::lround(size)));
    return font;
}

// Draws one line elided at the right inside the rectangle, vertically centred.
void drawLine(QPainter& painter, const QRectF& rect, const QString& text) {
    // One point of slack: the layout's fractional width may pass the rounded advance.
    const QString shown = painter.fontMetrics().elidedText(
        text, Qt::ElideRight, static_cast<int>(std::ceil(rect.width())) + 1);
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

// The current time on the same scale as HistoryEntry::startedAt, so that plotX can place it among
// the bars.
double now2001() {
    const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
    return HistoryEntry::fromUnix(std::chrono::duration<double>(since1970).count());
}

// Compares the entry alone, not the lane; an empty item matches nothing.
bool sameEntry(const std::optional<Timeline::Item>& item, const HistoryEntry& entry) {
    return item && item->entry == entry;
}

}  // namespace

TimelineCanvasView::TimelineCanvasView(std::shared_ptr<OmbryLibrary::TimelineState> state,
                                       QWidget* parent)
    : QWidget(parent), state_(std::move(state)) {
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends move events only while a button is held, and hover() would never
    // run.
    setMouseTracking(true);
    // This promises Qt that paintEvent covers every pixel, which its first fillRect does. Without
    // that fill, stale pixels could show through.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QString::fromUtf8(accessibleLabel));
}

// ---- Geometry ----

double TimelineCanvasView::plotWidth() const {
    // The lower bound keeps the plot from reaching zero or negative width in a very narrow widget;
    // scrollIntoView relies on it for its span.
    return std::max(width() - labelWidth, narrowestPlot);
}

TimeRange TimelineCanvasView::visibleRange() const {
    const double start = state_->visibleStart();
    // Uses the real width, not plotWidth(): a widget narrower than the label column gives an empty
    // range instead of a reversed one.
    return {start, start + std::max(width() - labelWidth, 0.0) * state_->secondsPerPoint()};
}

// The inverse of dateAt. At 10 seconds per point, a date 300 seconds after the visible start lies
// 30 points right of the label column.
double TimelineCanvasView::plotX(double date) const {
    return labelWidth + (date - state_->visibleStart()) / state_->secondsPerPoint();
}

double TimelineCanvasView::dateAt(double x) const {
    return state_->visibleStart() + (x - labelWidth) * state_->secondsPerPoint();
}

double TimelineCanvasView::anchorAt(double x) const {
    // With the pointer over the labels, zooming is anchored at the plot's left edge instead of at
    // a date outside the view.
    return dateAt(std::max(x, labelWidth));
}

double TimelineCanvasView::laneTop(std::size_t lane) const {
    return headerHeight + laneHeight * static_cast<double>(lane) - state_->laneScroll();
}

std::optional<std::size_t> TimelineCanvasView::lane(double y) const {
    // Rounds down rather than toward zero, so a point just above the first lane gives -1 and is
    // refused instead of counting as lane 0.
    const double k = std::floor((y - headerHeight + state_->laneScroll()) / laneHeight);
    const auto lanes = static_cast<double>(state_->timeline().lanes().size());
    if (!(k >= 0) || k >= lanes) return std::nullopt;
    return static_cast<std::size_t>(k);
}

std::optional<TimelineCanvasView::LaneSpan> TimelineCanvasView::visibleLanes() const {
    const std::size_t lanes = state_->timeline().lanes().size();
    if (lanes == 0) return std::nullopt;
    // Worked out in doubles because the last index can be negative when the widget is shorter than
    // the header; the comparison below catches that before the casts to an unsigned type. Lanes
    // that are only partly in view count as visible.
    const double first = std::max(std::floor(state_->laneScroll() / laneHeight), 0.0);
    const double last =
        std::min(std::floor((height() - headerHeight + state_->laneScroll()) / laneHeight),
                 static_cast<double>(lanes - 1));
    if (last < first) return std::nullopt;
    return LaneSpan{static_cast<std::size_t>(first), static_cast<std::size_t>(last)};
}

std::optional<Timeline::Item> TimelineCanvasView::item(QPointF point) const {
    // The label column and the header, their edges included, belong to no item, even where a bar
    // continues underneath them.
    if (!(point.x() > labelWidth && point.y() > headerHeight)) return std::nullopt;
    const auto found = lane(point.y());
    if (!found) return std::nullopt;
    // The tolerance is set in points and turned into seconds here, so bars are equally easy to hit
    // at every zoom level.
    return state_->timeline().item(dateAt(point.x()), *found,
                                   hitTolerance * state_->secondsPerPoint());
}

int TimelineCanvasView::hostColorIndex(std::string_view host) {
    std::uint64_t h = 5381;  // wrapping arithmetic, read as signed below
    const QString text = QString::fromUtf8(host.data(), static_cast<qsizetype>(host.size()));
    // The index depends on the host's text alone, so a host keeps its colour whatever other lanes
    // exist. For "a" (97), h is 5381 * 33 + 97 = 177670, and with the seven colours listed above
    // the remainder is 3, teal.
    for (const char32_t scalar : text.toUcs4()) h = h * 33 + scalar;
    const auto value = static_cast<std::int64_t>(h);
    // The most negative value has no magnitude in 64 bits: its unsigned magnitude is used.
    const std::uint64_t magnitude =
        value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : h;
    return static_cast<int>(magnitude % hostColors);
}

// ---- Drawing ----

void TimelineCanvasView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette colors = palette();
    const double w = width();
    const double h = height();
    painter.fillRect(rect(), colors.window());

    const auto lanes = visibleLanes();
    if (lanes)
        for (std::size_t k = lanes->first; k <= lanes->last; ++k)
            if (k % 2 == 1)
                painter.fillRect(QRectF(0, laneTop(k), w, laneHeight),
                                 withAlpha(colors.windowText().color(), zebraAlpha));

    if (const auto& range = state_->selectedRange()) {
        // This is painted before the clip is set, so the ends are held to the plot by hand. A
        // range wholly out of view leaves right at or below left and draws nothing.
        const double x1 = plotX(range->lower);
        const double x2 = plotX(range->upper);
        const double left = x1 < labelWidth ? labelWidth : x1;
        const double right = x2 >= w ? w : x2;
        if (right > left)
            painter.fillRect(QRectF(left, headerHeight, right - left, h - headerHeight),
                             withAlpha(colors.highlight().color(), rangeAlpha));
    }

    painter.save();
    // Bars may start left of the plot or sit in a lane scrolled partly under the header; the clip
    // keeps them off both. It has to be restored before the axis and the labels, which draw
    // outside the plot.
    painter.setClipRect(QRectF(labelWidth, headerHeight, plotWidth(), h - headerHeight));
    if (lanes) drawBars(painter, *lanes);
    // Drawn after the bars so that the line for the present stays visible across them. It moves
    // only when the canvas is repainted.
    const double nowX = plotX(now2001());
    if (nowX > labelWidth && nowX < w)
        painter.fillRect(QRectF(nowX, headerHeight, 1, h - headerHeight), colors.highlight());
    painter.restore();

    // The axis comes after the bars because its tick lines run down over them, and both calls
    // repaint their own background first.
    drawTimeAxis(painter);
    drawLaneLabels(painter, lanes);
}

void TimelineCanvasView::drawBars(QPainter& painter, LaneSpan lanes) const {
    const double spp = state_->secondsPerPoint();
    const auto& selected = state_->selectedItem();
    const auto& hovered = state_->hoveredItem();
    const auto& range = state_->selectedRange();
    painter.setFont(monospacedFont(10.5));
    // The timeline narrows the items by time only; lanes out of view are dropped in the loop.
    for (const Timeline::Item& item : state_->timeline().visibleItems(visibleRange())) {
        if (item.lane < lanes.first || item.lane > lanes.last) continue;
        const HistoryEntry& entry = item.entry;
        const double x = plotX(entry.startedAt);
        const double duration = Timeline::countedDuration(entry);
        // Very short commands would shrink to nothing when zoomed out, so a bar never gets
        // narrower than the minimum. At 10 seconds per point, 300 seconds make 30 points.
        const double barWidth = std::max(duration / spp, narrowestBar);
        const QRectF bar(x, laneTop(item.lane) + barInset, barWidth, barHeight);
        const bool isSelected = sameEntry(selected, entry);
        // Only the start decides, both ends included: a command that began before the range and
        // ran into it is not highlighted.
        const bool inRange =
            range && entry.startedAt >= range->lower && entry.startedAt <= range->upper;
        // Three cases: no exit code is gray, a nonzero code red, zero green. The null test must
        // come first, since the next one dereferences the code.
        const QColor base = !entry.exitCode        ? SystemColor::gray
                            : *entry.exitCode != 0 ? SystemColor::red
                                                   : SystemColor::green;
        QPainterPath path;
        path.addRoundedRect(bar, barRadius, barRadius);
        painter.fillPath(path, withAlpha(base, isSelected || inRange ? strongBar : faintBar));
        // Hovering adds just the outline, while selection also strengthens the fill, so the two
        // states stay distinguishable.
        if (isSelected || sameEntry(hovered, entry))
            painter.strokePath(path, QPen(palette().windowText().color(), outlineWidth));
        if (barWidth > textlessBar) {
            painter.setPen(Qt::white);
            // Only the part in view: a bar may reach far past the plot.
            const QRectF shownPart = bar.intersected(QRectF(labelWidth, 0, plotWidth(), height()));
            // For a bar that began before the visible start, the text therefore begins at the
            // plot's left edge and is elided to the part in view.
            drawLine(painter, shownPart.adjusted(4, 2, -4, -2).translated(0, 1),
                     TimelineLine::of(entry.command));
        }
    }
}

void TimelineCanvasView::drawTimeAxis(QPainter& painter) const {
    const QPalette colors = palette();
    const double w = width();
    painter.fillRect(QRectF(0, 0, w, headerHeight), colors.window());
    painter.fillRect(QRectF(0, headerHeight - 1, w, 1), colors.mid());
    // One step decides both the distance between ticks and the format of their labels, so the two
    // change together with the zoom.
    const auto step = OmbryLibrary::TimelineTicks::step(state_->secondsPerPoint());
    const TimeRange range = visibleRange();
    painter.setFont(systemFont(10));
    for (const double tick :
         OmbryLibrary::TimelineTicks::ticks(range.lower, range.upper, step.seconds)) {
        const double x = plotX(tick);
        if (x < labelWidth) continue;
        // Starts inside the header and is given the full widget height; what passes the bottom
        // edge is cut off by the widget.
        painter.fillRect(QRectF(x, 18, 1, height()), withAlpha(colors.mid().color(), tickAlpha));
        painter.setPen(colors.placeholderText().color());
        // Drawing at a point places the baseline there, so the ascent is added to put the top of
        // the text 5 points down.
        painter.drawText(
            QPointF(x + 3, 5 + painter.fontMetrics().ascent()),
            QString::fromStdString(OmbryLibrary::TimelineTicks::label(tick, step.skeleton)));
    }
}

void TimelineCanvasView::drawLaneLabels(QPainter& painter, std::optional<LaneSpan> lanes) const {
    const QPalette colors = palette();
    const double h = height();
    painter.fillRect(QRectF(0, headerHeight, labelWidth, h), colors.window());
    painter.fillRect(QRectF(labelWidth - 1, 0, 1, h), colors.mid());
    // With no lanes in view the column's background and its dividing line are still drawn.
    if (!lanes) return;
    const auto& laneList = state_->timeline().lanes();
    const auto& titles = state_->laneTitles();
    const QFont chipFont = systemFont(9.5, QFont::DemiBold);
    const QFont titleFont = systemFont(11);
    for (std::size_t k = lanes->first; k <= lanes->last; ++k) {
        const double top = laneTop(k);
        if (top + laneHeight <= headerHeight) continue;
        const double middle = top + laneHeight / 2;
        const Timeline::Lane& lane = laneList[k];
        const QString host = TimelineLine::of(lane.host);
        painter.setFont(chipFont);
        // The 10 extra points are the 5 points of padding on each side taken off again when the
        // text is drawn. A host too long for the widest chip is elided.
        const double chipWidth =
            std::min(painter.fontMetrics().horizontalAdvance(host) + 10.0, chipWidest);
        const QColor chipColor =
            lane.isLocal ? SystemColor::gray
                         : SystemColor::hosts[static_cast<std::size_t>(hostColorIndex(lane.host))];
        const QRectF chip(8, middle - 8, chipWidth, 16);
        QPainterPath path;
        path.addRoundedRect(chip, 8, 8);
        painter.fillPath(path, withAlpha(chipColor, chipAlpha));
        painter.setPen(Qt::white);
        drawLine(painter, chip.adjusted(5, 1, -5, -1).translated(0, 1), host);

        // x moves right along the row: 6 points after the chip, then, for a live lane, past a dot
        // of 6 points and a gap of 4, so titles of live lanes start 10 points further in.
        double x = chip.right() + 6;
        if (state_->isLaneLive(k)) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(SystemColor::green);
            painter.drawEllipse(QRectF(x, middle - 3, 6, 6));
            // The brush is put back because the painter keeps it for the following rows; the pen
            // is set anew for the title below.
            painter.setBrush(Qt::NoBrush);
            x += 10;
        }
        painter.setFont(titleFont);
        painter.setPen(colors.windowText().color());
        // There may be fewer titles than lanes; a lane without one gets an empty text instead of a
        // read past the end.
        const QString title = k < titles.size() ? TimelineLine::of(titles[k]) : QString();
        drawLine(painter, QRectF(x, middle - 7, std::max(labelWidth - x - 6, 0.0), 15), title);
    }
}

// ---- Input ----

void TimelineCanvasView::changed() {
    // The state is shared, so its revision is raised besides repainting this widget. update()
    // merely schedules a paint, so several changes in a row cost a single one.
    state_->bumpRevision();
    update();
}

void TimelineCanvasView::hover(QPointF point) {
    const auto found = item(point);
    const auto& hovered = state_->hoveredItem();
    // Move events come in quick succession; leaving early when nothing was or is hovered, or the
    // item is the same, avoids a new revision and a repaint for each.
    if (!found && !hovered) return;
    if (found && hovered && found->entry == hovered->entry) return;
    state_->setHoveredItem(found);
    changed();
}

void TimelineCanvasView::leaveEvent(QEvent*) {
    if (!state_->hoveredItem()) return;
    state_->setHoveredItem(std::nullopt);
    changed();
}

void TimelineCanvasView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    // A press decides nothing yet. It becomes a drag once the pointer has moved far enough, and
    // otherwise counts as a click on release.
    dragStart_ = event->position();
    dragging_ = false;
}

void TimelineCanvasView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        drag(event->position());
    else
        hover(event->position());
}

void TimelineCanvasView::drag(QPointF point) {
    // A drag that began on the label column selects no range.
    if (!dragStart_ || !(dragStart_->x() > labelWidth)) return;
    // The threshold applies until it is first passed. After that, coming back close to the start
    // still updates the range.
    if (!dragging_ && std::fabs(point.x() - dragStart_->x()) <= dragThreshold) return;
    dragging_ = true;
    // The two positions are ordered first, so dragging left works like dragging right: from 200 to
    // 150 the range runs from the date at 150 to the date at 200.
    const double a = dateAt(std::min(point.x(), dragStart_->x()));
    const double b = dateAt(std::max({point.x(), dragStart_->x(), labelWidth}));
    state_->setSelectedRange(TimeRange{a, std::max(a, b)});
    changed();
}

void TimelineCanvasView::mouseReleaseEvent(QMouseEvent* event) {
    // Reached without a drag, the release is a click: on an item it jumps there, elsewhere it
    // clears selection, range and status. After a drag the range stays as the last move left it.
    if (!dragging_) {
        if (const auto found = item(event->position())) {
            state_->jump(*found);
        } else {
            state_->setSelectedItem(std::nullopt);
            state_->setSelectedRange(std::nullopt);
            state_->setStatus(std::nullopt);
        }
        changed();
    }
    dragStart_.reset();
    dragging_ = false;
}

void TimelineCanvasView::wheelEvent(QWheelEvent* event) {
    // Touchpads usually report pixel distances, used directly as points. A plain wheel reports
    // only an angle, which is turned into lines here and into points by the wheelLine factor
    // below.
    const bool precise = !event->pixelDelta().isNull();
    const QPointF delta =
        precise ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / degreesPerLine;
    if (event->modifiers() & Qt::ControlModifier) {
        // Just the direction counts, one fixed step per event. Zooming out uses the reciprocal, so
        // a step up followed by a step down cancels out.
        state_->zoom(delta.y() > 0 ? wheelZoom : 1 / wheelZoom, anchorAt(event->position().x()));
    } else {
        const double m = precise ? 1 : wheelLine;
        // Horizontal movement is converted to seconds, since the visible start is a date; the lane
        // scroll stays in points.
        state_->setVisibleStart(state_->visibleStart() - delta.x() * m * state_->secondsPerPoint());
        const double lanes = static_cast<double>(state_->timeline().lanes().size());
        // At the furthest scroll the last lane ends at the widget's bottom edge, and it is 0 when
        // all lanes fit. If lanes were 30 points high, 20 of them in a plot of 400 would scroll by
        // at most 200.
        const double furthest = std::max(0.0, lanes * laneHeight - (height() - headerHeight));
        state_->setLaneScroll(std::clamp(state_->laneScroll() - delta.y() * m, 0.0, furthest));
    }
    changed();
    // Accepting keeps the event from also scrolling a parent widget.
    event->accept();
}

bool TimelineCanvasView::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture reports a change, not a total: a value of 0.05 means a factor of 1.05,
            // applied anew for each event.
            state_->zoom(1 + gesture->value(), anchorAt(gesture->position().x()));
            changed();
            return true;
        }
    }
    return QWidget::event(event);
}

// Needs at least one item, or the size minus one below would wrap around; keyPressEvent checks
// this before calling. With nothing selected, or a selection that is no longer in the timeline,
// both directions land on the last item.
void TimelineCanvasView::selectNeighbour(int direction) {
    const auto& items = state_->timeline().items();
    const auto& selected = state_->selectedItem();
    std::size_t index = items.size() - 1;
    const auto current = selected ? std::find_if(items.begin(), items.end(),
                                                 [&](const Timeline::Item& candidate) {
                                                     return candidate.entry == selected->entry;
                                                 })
                                  : items.end();
    if (current != items.end()) {
        // Signed arithmetic lets the step before the first item become -1 and be clamped to 0.
        // With five items, a step past index 4 stays at 4.
        const auto position = static_cast<std::int64_t>(current - items.begin()) + direction;
        index = static_cast<std::size_t>(
            std::clamp<std::int64_t>(position, 0, static_cast<std::int64_t>(items.size()) - 1));
    }
    state_->setSelectedItem(items[index]);
    scrollIntoView(items[index]);
}

void TimelineCanvasView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (state_->timeline().items().empty()) return;
            selectNeighbour(event->key() == Qt::Key_Left ? -1 : 1);
            changed();
            return;
        case Qt::Key_Escape:
            // Escape clears the selection and the range but, unlike a click on empty space, leaves
            // the status alone.
            state_->setSelectedItem(std::nullopt);
            state_->setSelectedRange(std::nullopt);
            changed();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Holds its own copy of the item, so it stays valid whatever the jump does to the
            // state's selection.
            if (const auto selected = state_->selectedItem()) {
                state_->jump(*selected);
                changed();
            }
            return;
        default:
            // Keys not used here go to the base class, which ignores them so that a parent can
            // handle them.
            QWidget::keyPressEvent(event);
    }
}

void TimelineCanvasView::scrollIntoView(const Timeline::Item& item) {
    const double span = plotWidth() * state_->secondsPerPoint();
    // Only the item's start has to be in view; a long bar may still run past the right edge. When
    // the start is out of bounds it is moved to the middle of the plot: with a span of 1000
    // seconds, a start at 5000 sets the visible start to 4500.
    if (item.start() < state_->visibleStart() ||
        item.start() > state_->visibleStart() + keepVisible * span)
        state_->setVisibleStart(item.start() - halfSpan * span);
    const double top = static_cast<double>(item.lane) * laneHeight;
    const double visible = height() - headerHeight;
    // Here the whole lane must fit below the header, unlike the test for time. Otherwise its top
    // is put halfway down, but never above scroll 0: a top at 600 with 400 points visible gives a
    // scroll of 400.
    if (state_->laneScroll() > top || top + laneHeight > state_->laneScroll() + visible)
        state_->setLaneScroll(std::max(top - halfSpan * visible, 0.0));
}

}  // namespace Ombry
