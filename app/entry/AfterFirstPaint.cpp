/*
 * Parks the work in a Wait object until the window is exposed or the limit passes. The timer, the
 * constructor and the event filter all lead to finish; whichever gets there first empties work_,
 * so later arrivals return at once.
 */
#include "app/entry/AfterFirstPaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace Ombry::AfterFirstPaint {
namespace {

// Watches the window's exposure and deletes itself once the work ran.
class Wait final : public QObject {
  public:
    Wait(QWindow* window, std::chrono::milliseconds limit, std::function<void()> work)
        : QObject(QCoreApplication::instance()), window_(window), work_(std::move(work)) {
        QTimer::singleShot(limit, this, [this] { finish(); });
        if (!window_ || window_->isExposed()) {
            finishSoon();
        } else {
            window_->installEventFilter(this);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed())
            finishSoon();
        // False passes the event on to the window, which still has to paint in answer to it.
        return false;
    }

  private:
    void finishSoon() {
        QMetaObject::invokeMethod(this, [this] { finish(); }, Qt::QueuedConnection);
    }

    void finish() {
        if (!work_) return;
        if (window_) window_->removeEventFilter(this);
        const auto work = std::move(work_);
        // A moved-from std::function has an unspecified state; only this null makes the check at
        // the top of finish reliable.
        work_ = nullptr;
        deleteLater();
        work();
    }

    QPointer<QWindow> window_;
    std::function<void()> work_;
};

}  // namespace

void run(QWidget* window, std::chrono::milliseconds limit, std::function<void()> work) {
    new Wait(window ? window->windowHandle() : nullptr, limit, std::move(work));
}

}  // namespace Ombry::AfterFirstPaint
