// A pane for the workspace's generic models, and its weak handle: panes are held by shared
// pointers, and a handle answers its pane until the last of them is gone.
#pragma once

#include <memory>
#include <string>

namespace TermMux::Testing {

struct TestPane : std::enable_shared_from_this<TestPane> {
    explicit TestPane(std::string name = {}) : name(std::move(name)) {}
    std::string name;
};

class WeakTestPane {
  public:
    explicit WeakTestPane(TestPane* pane)
        : pane_(pane ? pane->weak_from_this() : std::weak_ptr<TestPane>()) {}
    TestPane* get() const { return pane_.lock().get(); }
    bool operator==(const WeakTestPane& other) const { return get() == other.get(); }

  private:
    std::weak_ptr<TestPane> pane_;
};

}  // namespace TermMux::Testing
