#pragma once

#include <QObject>
#include <memory>

#include "VarekSecurity/applock/AppLockController.h"
#include "app/applock/AppLockSceneRegistration.h"
#include "app/applock/SceneCovering.h"

namespace Ombry {

// Covers a window's content as the app lock controller says for the window's phase, redraws
// on every change of the controller, and keeps the controller told of the window's phase. The
// host's cover carries its own unlock control. Main thread only.
class AppLockModifier final : public QObject {
  public:
    AppLockModifier(QWidget* window, QWidget* content,
                    std::shared_ptr<VarekSecurity::AppLockController> controller,
                    CoverBuilder cover);
    // The window going away takes the scene out of its controller's registry.
    ~AppLockModifier() override;

    // Moves the scene to another controller.
    void setController(std::shared_ptr<VarekSecurity::AppLockController> controller);

    bool isCovered() const { return covering_.isCovered(); }
    QWidget* cover() const { return covering_.cover(); }
    const AppLockSceneRegistration& registration() const { return registration_; }

  private:
    void phaseChanged();
    void redraw();
    void observe();

    std::shared_ptr<VarekSecurity::AppLockController> controller_;
    VarekSecurity::AppLockController::ObserverID observer_ = 0;
    AppLockSceneRegistration registration_;
    SceneCovering covering_;
};

}  // namespace Ombry
