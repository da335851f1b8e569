// The app lock modifier: covering by the controller's rule and scene registration.
#include "app/applock/AppLockModifier.h"

namespace Ombry {

// Joins a window's phase to a lock controller. Phase changes from the covering are first recorded
// with the controller and then redrawn, while controller changes only redraw. Both paths end in
// redraw, which asks the controller whether to cover.
AppLockModifier::AppLockModifier(QWidget* window, QWidget* content,
                                 std::shared_ptr<VarekSecurity::AppLockController> controller,
                                 CoverBuilder cover)
    : QObject(window),
      controller_(std::move(controller)),
      covering_(window, content, std::move(cover), [this] { phaseChanged(); }) {
    observe();
    phaseChanged();
}

AppLockModifier::~AppLockModifier() {
    // The observer callback captures this object, so it must be removed before the object goes;
    // the shared controller may live on.
    if (controller_) controller_->stopObserving(observer_);
    registration_.unregister();
}

void AppLockModifier::observe() {
    if (controller_) observer_ = controller_->observe([this] { redraw(); });
}

void AppLockModifier::setController(std::shared_ptr<VarekSecurity::AppLockController> controller) {
    if (controller == controller_) return;
    if (controller_) controller_->stopObserving(observer_);
    controller_ = std::move(controller);
    observe();
    registration_.update(covering_.phase(), controller_);
    redraw();
}

void AppLockModifier::phaseChanged() {
    registration_.update(covering_.phase(), controller_);
    redraw();
}

void AppLockModifier::redraw() {
    // With no controller the content is uncovered.
    covering_.setCovered(controller_ && controller_->shouldObscure(covering_.phase()));
}

}  // namespace Ombry
