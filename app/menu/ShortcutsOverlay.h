// The sheet of every main-menu shortcut and the keyboard table's other keys, shown while the
// Command combination (Ctrl+Shift, nothing else) is held for 0.8 seconds over a terminal window;
// releasing it, any other key or a click hides it again, Escape hides it and is swallowed. It
// also goes when the application becomes inactive or its window closes or stops being active.
// The panel is made once and reused; its content is rebuilt at every showing, so remapped
// shortcuts show as they stand. It lets clicks through to the window below. Help ▸ Keyboard
// Shortcuts shows it too, until the next key press or click. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>

#include "app/menu/MenuModel.h"

class QKeyEvent;

namespace TermMux {
class Workspace;
}

namespace Ombry {

class TabGroupWindow;

class ShortcutsOverlay final : public QObject {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds holdDelay{800};
    // The Command combination alone.
    static constexpr Qt::KeyboardModifiers commandAlone{Qt::ControlModifier | Qt::ShiftModifier};

    // Shown over the key window among the workspace's, which outlives it.
    explicit ShortcutsOverlay(const TermMux::Workspace& workspace, QObject* parent = nullptr);
    ~ShortcutsOverlay() override;

    // Watches the application's key, modifier and click events; menu gives the bar to list.
    void install(std::function<const Menu*()> menu);

    // The panel: null until first shown.
    QWidget* panel() const { return panel_; }
    bool isShown() const;
    bool shownByHold() const { return shownByHold_; }
    bool holdPending() const { return holdTimer_.isActive(); }

    // Over the key window when it takes part in the menu's chain (a terminal window); nothing
    // otherwise.
    void show();
    // Shown by a command (Help ▸ Keyboard Shortcuts): the next key press or click hides it.
    void showUntilInput();
    bool shownByCommand() const { return shownByCommand_; }
    void hide();
    // Hides it when shown and window is none or its parent window.
    void dismiss(TabGroupWindow* window);

    // The application's events: true swallows one (Escape while shown).
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The modifiers held now; replaceable for tests.
    std::function<Qt::KeyboardModifiers()> currentModifiers;

  private:
    void trackCommandHold(QEvent* event);
    void holdTimerFired();

    const TermMux::Workspace& workspace_;
    std::function<const Menu*()> menu_;
    QPointer<QWidget> panel_;
    QTimer holdTimer_;
    bool shownByHold_ = false;
    bool shownByCommand_ = false;
    bool installed_ = false;
};

}  // namespace Ombry
