// Accessibility announcements: an alert event on the chosen element with the sentence as its
// description (Qt has no announcement request of its own).
#include "app/widgets/AccessibilityAnnouncer.h"

#include <QAccessible>
#include <QApplication>
#include <QWidget>

namespace Ombry {

std::function<void(const Announcement&)>& AccessibilityAnnouncer::observer() {
    static std::function<void(const Announcement&)> listener;
    return listener;
}

void announceForAccessibility(const QString& sentence, QWidget* view) {
    QObject* element = qApp;
    if (view && view->window()->isVisible())  // a view in a shown window
        element = view->window();
    else if (QWidget* active = QApplication::activeWindow())
        element = active;
    if (QAccessible::isActive()) {
        if (auto* widget = qobject_cast<QWidget*>(element))
            widget->setAccessibleDescription(sentence);
        QAccessibleEvent event(element, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
    if (const auto& listen = AccessibilityAnnouncer::observer())
        listen({sentence, element, AccessibilityAnnouncer::mediumPriority});
}

}  // namespace Ombry
