// A weak handle to a pane held by shared pointers, as the layout history keeps its panes: made
// from the pane (or null), it answers the pane while some owner still holds it and null once it
// has ended. Two handles are equal when they answer the same pane (two of ended panes are equal).
// The pane type derives from std::enable_shared_from_this.
#pragma once

#include <memory>

namespace TermMux {

template <typename Pane>
class WeakPaneHandle {
  public:
    // A pane not held by a shared pointer gives a handle that answers null.
    explicit WeakPaneHandle(Pane* pane)
        : pane_(pane ? pane->weak_from_this() : std::weak_ptr<Pane>()) {}
    Pane* get() const { return pane_.lock().get(); }
    bool operator==(const WeakPaneHandle& other) const { return get() == other.get(); }

  private:
    std::weak_ptr<Pane> pane_;
};

}  // namespace TermMux
