// A feature's controls (a pane's, a tab's) held without keeping them: null once their widget is
// gone, so a deferred callback or a long-lived panel can check before it reaches what the user
// closed. Controls is a class with widget(). Main thread only.
#pragma once

#include <QPointer>
#include <QWidget>

namespace Ombry {

template <typename Controls>
class WeakControls {
  public:
    WeakControls() = default;
    WeakControls(Controls* controls)
        : widget_(controls ? &controls->widget() : nullptr), controls_(controls) {}

    Controls* get() const { return widget_ ? controls_ : nullptr; }
    Controls* operator->() const { return get(); }
    Controls& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

  private:
    QPointer<QWidget> widget_;
    Controls* controls_ = nullptr;
};

}  // namespace Ombry
