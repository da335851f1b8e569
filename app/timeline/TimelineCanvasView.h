// The command timeline drawn: a time axis across the top, one lane per host and session with a
// label column on the left, one rounded bar per command coloured by outcome, the selected range
// and the now line. Pointer, wheel, pinch and keys change the timeline state it shows: hover, a
// click jumps to the command's pane, a horizontal drag selects a time range, the wheel pans (Ctrl
// zooms), the arrows move the selection, Return jumps and Escape clears.
// Main thread only; the view keeps only the press state and reads the rest from the state.
#pragma once

#include <QPointF>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "OmbryLibrary/timeline/TimelineState.h"

class QNativeGestureEvent;

namespace Ombry {

class TimelineCanvasView final : public QWidget {
    Q_OBJECT
  public:
    static constexpr double headerHeight = 24;
    static constexpr double laneHeight = 26;
    static constexpr double labelWidth = 180;
    static constexpr double barInset = 4;  // from the lane's top
    static constexpr double barHeight = 18;
    static constexpr double narrowestBar = 3;
    static constexpr double barRadius = 3;
    static constexpr double textlessBar = 36;   // bars this wide or narrower show no text
    static constexpr double hitTolerance = 4;   // points
    static constexpr double dragThreshold = 4;  // points, horizontally
    static constexpr double narrowestPlot = 10;
    static constexpr double wheelZoom = 1.15;
    static constexpr double wheelLine = 12;        // points per wheel line
    static constexpr double degreesPerLine = 120;  // a wheel notch in angle-delta units
    static constexpr double keepVisible = 0.95;    // of the plot, before scrolling an item in
    static constexpr int hostColors = 7;
    static constexpr double chipWidest = 80;
    static constexpr const char* accessibleLabel = "Command timeline";

    explicit TimelineCanvasView(std::shared_ptr<OmbryLibrary::TimelineState> state,
                                QWidget* parent = nullptr);

    OmbryLibrary::TimelineState& state() const { return *state_; }

    // From visibleStart across the plot's width.
    OmbryLibrary::TimeRange visibleRange() const;
    double plotX(double date) const;
    double dateAt(double x) const;
    std::optional<std::size_t> lane(double y) const;
    std::optional<OmbryLibrary::Timeline::Item> item(QPointF point) const;
    void scrollIntoView(const OmbryLibrary::Timeline::Item& item);
    // Which of the hostColors a host's chip takes.
    static int hostColorIndex(std::string_view host);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    struct LaneSpan {
        std::size_t first = 0;
        std::size_t last = 0;
    };
    // None when no lane is in view.
    std::optional<LaneSpan> visibleLanes() const;
    double laneTop(std::size_t lane) const;
    double plotWidth() const;
    // The date under x, the label column counting as its right edge.
    double anchorAt(double x) const;
    void drawBars(QPainter& painter, LaneSpan lanes) const;
    void drawTimeAxis(QPainter& painter) const;
    void drawLaneLabels(QPainter& painter, std::optional<LaneSpan> lanes) const;
    void hover(QPointF point);
    void drag(QPointF point);
    void selectNeighbour(int direction);
    void changed();

    std::shared_ptr<OmbryLibrary::TimelineState> state_;
    std::optional<QPointF> dragStart_;
    bool dragging_ = false;
};

}  // namespace Ombry
