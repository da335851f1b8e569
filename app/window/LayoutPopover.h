// The layout popover of a terminal window: the four templates for the window's tab, the first
// eight saved layouts, saving the current layout and arrange mode. Each tool closes the popover
// first and hands the work to its owner. The content is built when the popover opens and is
// not refreshed while it is open; one popover per window, toggled. Main thread only.
#pragma once

#include <QFrame>
#include <QPointer>
#include <vector>

class QMouseEvent;
class QPushButton;

namespace Ombry {

class TerminalWindow;

class LayoutPopover final : public QFrame {
  public:
    // Saved layouts listed at most; the rest are reached through the layouts panel.
    static constexpr std::size_t maximumSavedButtons = 8;
    // Where the popover hangs when it has no button to anchor on: this far left of the tab's
    // right edge and above its bottom edge.
    static constexpr int anchorInsetX = 40;
    static constexpr int anchorInsetY = 4;

    // Closes the window's popover when it is shown, else opens a new one under the anchor, or
    // at the tab's lower right without one.
    static void toggle(TerminalWindow& window, QWidget* anchor = nullptr);
    // The window's open popover; null when none is shown.
    static LayoutPopover* shown(const TerminalWindow& window);

    const std::vector<QPushButton*>& templateButtons() const { return templateButtons_; }
    const std::vector<QPushButton*>& savedButtons() const { return savedButtons_; }
    QPushButton* saveButton() const { return saveButton_; }

    void applyTemplate(int tag);
    // Reads the library again; beeps when the position is no longer in it.
    void openSaved(int tag);
    void save();
    void arrange();

  protected:
    // A press on the anchor closes the popover without reaching the anchor again.
    void mousePressEvent(QMouseEvent* event) override;

  private:
    explicit LayoutPopover(TerminalWindow& window);
    void build();

    QPointer<TerminalWindow> window_;
    QPointer<QWidget> anchor_;
    std::vector<QPushButton*> templateButtons_;
    std::vector<QPushButton*> savedButtons_;
    QPushButton* saveButton_ = nullptr;
};

}  // namespace Ombry
