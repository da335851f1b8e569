// Screenshot mode of one pane: entering with its refusals and leaving, the bar and its
// callbacks, the top inset, the redaction and style settings, clicks and the context menu that
// hide commands, the review cover over a state that needs review, and the exports. The state
// itself lives in the pane's engine, reached through the pane's session. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <optional>

#include "TermSession/session/TerminalSurfaceSession.h"
#include "app/screenshot/ScreenshotBar.h"
#include "app/screenshot/ScreenshotExports.h"

class QLabel;
class QMenu;
class QMouseEvent;

namespace Ombry {

class PaneControls;

class PaneScreenshotMode final : public QObject {
    Q_OBJECT
  public:
    explicit PaneScreenshotMode(PaneControls& pane);
    ~PaneScreenshotMode() override;

    bool isOn() const { return bar_ != nullptr; }
    void toggle();
    void setMode(bool on);
    // The bar's hidden count and export control from the engine; then a forced frame.
    void refreshBar();
    // A click on the pane while the bar is shown: hides or shows the command under it.
    void handleClick(const QMouseEvent& event);
    // The menu shown instead of the pane's context menu while the bar is shown; acts on the row.
    QMenu* contextMenu(std::int64_t row, QWidget* parent);
    // The menu's actions on a view row.
    void hidePart(std::int64_t row, TermEngine::ScreenshotHiddenPart part);
    void showOnly(std::int64_t row);
    void showAll();
    void showReviewCover();
    // After each presented frame: covers a state that needs review.
    void frameWasPresented();
    // Before the grid is resized: hidden rows may move.
    void gridWillResize();
    // Keeps the bar at the pane's top, as wide as the pane, and the cover over it.
    void layout();

    ScreenshotBar* bar() const { return bar_; }
    QWidget* reviewCover() const { return cover_; }
    QLabel* reviewCoverLabel() const;
    ScreenshotExports& exports() { return exports_; }

    // The rows under the bar: (36 x scale - top padding) / cell height, truncated, plus one.
    static std::int64_t topInsetRows(double scale, double paddingPixels, double cellHeight);

  private:
    void enter();
    void leave();
    void announceToChrome();
    void wireBar();
    void hideMatching(const QString& text);

    PaneControls& pane_;
    QPointer<ScreenshotBar> bar_;
    QPointer<QWidget> cover_;
    ScreenshotExports exports_;
};

}  // namespace Ombry
