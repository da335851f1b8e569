// The quick terminal's floating panel: a top-level tool window that stays above the
// application's windows, on every workspace where the window manager allows, and out of sight
// while Ombry is inactive (it comes back when Ombry is active again). A close request (the close
// button, the pane-close command) asks its controller, which hides it; the panel never closes by
// itself. Main thread.
#pragma once

#include <QWidget>
#include <functional>
#include <set>
#include <string>

#include "app/menu/ActionResponder.h"

namespace Ombry {

class QuickTerminalPanel final : public QWidget, public ActionResponder {
    Q_OBJECT
  public:
    static constexpr int defaultWidth = 760;
    static constexpr int defaultHeight = 440;

    QuickTerminalPanel();

    // Asked on every close request; the panel closes only when it answers true.
    std::function<bool()> shouldClose;

    // A window-modal dialog shown over the panel (the panel's sheet); null when none.
    QWidget* attachedSheet() const;
    // Makes the panel the active window and raises it.
    void makeKeyAndOrderFront();
    // Hides the panel and gives up keyboard focus.
    void orderOut();

    // The pane-close command hides the panel through its close request.
    bool respondsTo(std::string_view action) const override;
    void perform(std::string_view action, int tag) override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void applicationStateChanged(Qt::ApplicationState state);
    void markSticky();

    bool hiddenByDeactivation_ = false;
    bool hadFocus_ = false;  // the panel was the active window since it was last shown
};

}  // namespace Ombry
