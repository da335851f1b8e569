#pragma once

#include <memory>

#include "VarekSecurity/applock/AppLockController.h"

namespace Ombry {

// A scene's place in a controller's registry: a fixed random identity and the controller it is
// registered with (weakly; at most one at a time). Releasing it does not unregister the scene.
class AppLockSceneRegistration final {
  public:
    const VarekSecurity::AppLockSceneID& sceneID() const { return sceneID_; }
    std::shared_ptr<VarekSecurity::AppLockController> owner() const { return owner_.lock(); }

    // Moves the scene to the controller first when it is registered elsewhere (or nowhere),
    // then records its phase there.
    void update(VarekSecurity::AppLockScenePhase phase,
                const std::shared_ptr<VarekSecurity::AppLockController>& controller);
    // The owner, if any, forgets the scene.
    void unregister();

  private:
    VarekSecurity::AppLockSceneID sceneID_ = VarekSecurity::AppLockSceneID::random();
    std::weak_ptr<VarekSecurity::AppLockController> owner_;
};

}  // namespace Ombry
