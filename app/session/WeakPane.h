// A pane held without keeping it: null once the pane's widget is gone, so a deferred callback
// or a long-lived panel can check before it reaches a pane the user closed. Main thread only.
#pragma once

#include <QPointer>
#include <QWidget>

#include "app/session/PaneControls.h"

namespace Ombry {

class WeakPane {
  public:
    WeakPane() = default;
    WeakPane(PaneControls* pane) : widget_(pane ? &pane->widget() : nullptr), pane_(pane) {}

    PaneControls* get() const { return widget_ ? pane_ : nullptr; }
    PaneControls* operator->() const { return get(); }
    PaneControls& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

  private:
    QPointer<QWidget> widget_;
    PaneControls* pane_ = nullptr;
};

}  // namespace Ombry
