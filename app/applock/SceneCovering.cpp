// A scene's phase from its window, and covering its content.
#include "app/applock/SceneCovering.h"

#include <QApplication>
#include <QEvent>

namespace Ombry {

using VarekSecurity::AppLockScenePhase;

// Watches a window's events and swaps its content for a cover on request. The event filter only
// reports that the phase may have changed; the owner's callback then reads phase and decides on
// setCovered. The window, content, cover and remembered focus are guarded pointers, so each reads
// as null once its widget is deleted.
SceneCovering::SceneCovering(QWidget* window, QWidget* content, CoverBuilder cover,
                             std::function<void()> phaseChanged)
    : window_(window),
      content_(content),
      build_(std::move(cover)),
      phaseChanged_(std::move(phaseChanged)) {
    window->installEventFilter(this);
}

AppLockScenePhase SceneCovering::phase() const {
    if (!window_ || !window_->isVisible() || window_->isMinimized()) {
        return AppLockScenePhase::background;
    }
    return window_->isActiveWindow() ? AppLockScenePhase::active : AppLockScenePhase::inactive;
}

bool SceneCovering::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        switch (event->type()) {
            case QEvent::WindowActivate:
            case QEvent::WindowDeactivate:
            case QEvent::ActivationChange:
            case QEvent::WindowStateChange:
            case QEvent::Show:
            case QEvent::Hide:
                if (phaseChanged_) phaseChanged_();
                break;
            case QEvent::Resize:
                if (cover_) cover_->setGeometry(window_->rect());
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void SceneCovering::setCovered(bool covered) {
    // Repeated calls with the same state stop here, so a second cover is never built over the
    // first.
    if (covered == covered_ || !window_ || !content_) return;
    covered_ = covered;
    if (covered) {
        // Focus is remembered before the content is disabled and hidden, since either step takes
        // it away.
        if (content_->isAncestorOf(QApplication::focusWidget())) {
            focusBeforeCover_ = QApplication::focusWidget();
        }
        content_->setEnabled(false);
        content_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        content_->setVisible(false);
        cover_ = build_ ? build_() : nullptr;
        if (cover_) {
            // setParent hides a widget, so show has to follow it. The cover is then raised above
            // its siblings.
            cover_->setParent(window_);
            cover_->setGeometry(window_->rect());
            cover_->show();
            cover_->raise();
        }
        return;
    }
    if (cover_) cover_->deleteLater();
    cover_ = nullptr;
    // The content is visible and enabled again before focus returns, because a hidden or disabled
    // widget cannot take it.
    content_->setVisible(true);
    content_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    content_->setEnabled(true);
    if (focusBeforeCover_) focusBeforeCover_->setFocus();
    focusBeforeCover_ = nullptr;
}

}  // namespace Ombry
