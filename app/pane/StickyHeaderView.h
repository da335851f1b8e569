// The strip over the top of a pane that names the command whose output fills the top of the
// viewport, counts its output lines and folds or unfolds that output with one click. Made hidden
// on first use and kept for the pane's life; show() of the command already shown only unhides.
#pragma once

#include <QPushButton>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "TermFrame/frame/FrameFeatures.h"

namespace Ombry {

class StickyHeaderView final : public QWidget {
    Q_OBJECT
  public:
    // Points below the cell height.
    static constexpr int extraHeight = 8;
    static constexpr int horizontalInset = 12;

    explicit StickyHeaderView(QWidget* parent = nullptr);

    // Called with the shown command's prompt row on a click.
    std::function<void(std::int64_t)> onToggle;

    void show(const TermEngine::StickyCommand& sticky);
    void toggle();

    QPushButton* button() const { return button_; }
    std::int64_t promptRow() const { return promptRow_; }
    const std::optional<TermEngine::StickyCommand>& shown() const { return shown_; }
    // The plain text of the button's title (chevron, command, line count and hint).
    QString titleText() const;
    // How many times the title was built (a repeated command does not rebuild it).
    int titleBuilds() const { return titleBuilds_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QPushButton* button_;
    std::int64_t promptRow_ = 0;
    std::optional<TermEngine::StickyCommand> shown_;
    int titleBuilds_ = 0;
};

}  // namespace Ombry
