// Scene registration with an app lock controller.
#include "app/applock/AppLockSceneRegistration.h"

namespace Ombry {

// Keeps a scene with one controller at a time, held weakly. A change of owner removes the scene
// from the old controller before the new one gets its phase; a null controller just removes it.
void AppLockSceneRegistration::update(
    VarekSecurity::AppLockScenePhase phase,
    const std::shared_ptr<VarekSecurity::AppLockController>& controller) {
    const auto current = owner_.lock();
    if (current != controller) {
        if (current) current->removeScene(sceneID_);
        owner_ = controller;
    }
    if (controller) controller->setPhase(phase, sceneID_);
}

void AppLockSceneRegistration::unregister() {
    if (const auto current = owner_.lock()) current->removeScene(sceneID_);
    owner_.reset();
}

}  // namespace Ombry
