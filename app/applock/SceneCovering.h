#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "VarekSecurity/applock/AppLockScene.h"

namespace Ombry {

// Builds a scene's cover view.
using CoverBuilder = std::function<QWidget*()>;

// One scene (a top-level window) with its content: the phase read from the window (active: the
// active window; inactive: visible but not active; background: minimised or hidden), and the
// covering both modifiers share. While covered the content is disabled, ignores the pointer, is
// hidden (so neither keys nor accessibility reach it) and the cover lies over the whole window;
// the content keeps its state and its focus comes back when it is uncovered. Held by the modifier
// that uses it, so no window event reaches it once the modifier is gone.
class SceneCovering final : public QObject {
  public:
    SceneCovering(QWidget* window, QWidget* content, CoverBuilder cover,
                  std::function<void()> phaseChanged);

    VarekSecurity::AppLockScenePhase phase() const;
    void setCovered(bool covered);
    bool isCovered() const { return covered_; }
    QWidget* cover() const { return cover_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<QWidget> window_;
    QPointer<QWidget> content_;
    CoverBuilder build_;
    std::function<void()> phaseChanged_;
    QPointer<QWidget> cover_;
    QPointer<QWidget> focusBeforeCover_;
    bool covered_ = false;
};

}  // namespace Ombry
