// The X server's own pointer, moved and pressed with xdotool as a person's hand would. When it
// goes it lets go of the buttons it still holds and puts the pointer back where it found it: a
// test that ends, or fails half-way, leaves no held button and no pointer resting where the next
// test's windows open (a window opened under the pointer gives the one beneath it a real leave,
// which ends a hover that test drives with events of its own).
#pragma once

#include <QCursor>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <chrono>
#include <set>

#include "app/tests/support/QtApp.h"
#include "app/tests/support/WindowManager.h"  // xdotool

namespace Ombry::Testing {

class RealPointer {
  public:
    RealPointer() : start_(where()) {}
    ~RealPointer() {
        for (const int button : held_)
            xdotool({QStringLiteral("mouseup"), QString::number(button)});
        moveTo(start_);
    }
    RealPointer(const RealPointer&) = delete;
    RealPointer& operator=(const RealPointer&) = delete;

    // Moves to the point (screen coordinates) and waits until the server has it there.
    void moveTo(QPoint point) {
        xdotool(
            {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())});
        spinUntil([&] { return QCursor::pos() == point; }, std::chrono::seconds(5));
    }
    void press(int button) {
        xdotool({QStringLiteral("mousedown"), QString::number(button)});
        held_.insert(button);
    }
    void release(int button) {
        xdotool({QStringLiteral("mouseup"), QString::number(button)});
        held_.erase(button);
    }
    // Moves there and clicks the button (press and release) in one go.
    void clickAt(QPoint point, int button) {
        xdotool({QStringLiteral("mousemove"), QString::number(point.x()),
                 QString::number(point.y()), QStringLiteral("click"), QString::number(button)});
    }

    QPoint start() const { return start_; }

  private:
    // The pointer's place on the server; the application first, for a fixture member made
    // before the test's own setup.
    static QPoint where() {
        qtApp();
        return QCursor::pos();
    }

    QPoint start_;
    std::set<int> held_;
};

}  // namespace Ombry::Testing
