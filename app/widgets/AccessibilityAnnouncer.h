// The application's one way to have the screen reader speak a sentence: layout tools, pane
// menus, zoom and drags all announce through it. The sentence goes to the view's window when
// the view is in one, else to the active window, else to the application, at medium priority.
// Tests and later tools listen through the observer. Main thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>

class QObject;
class QWidget;

namespace Ombry {

struct Announcement {
    QString sentence;
    QPointer<QObject> element;  // where it was posted
    int priority = 0;
};

class AccessibilityAnnouncer {
  public:
    // The system's medium priority, used by every caller.
    static constexpr int mediumPriority = 50;
    // Told of every announcement, after it was posted (empty: nobody listens).
    static std::function<void(const Announcement&)>& observer();
};

// Posts the sentence (also an empty one) unchanged; logs nothing.
void announceForAccessibility(const QString& sentence, QWidget* view = nullptr);

}  // namespace Ombry
