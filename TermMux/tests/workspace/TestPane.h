// A pane for the workspace's generic models, and its weak handle: panes are held by shared
// pointers, and a handle answers its pane until the last of them is gone.
#pragma once

#include <memory>
#include <string>

#include "TermMux/workspace/WeakPaneHandle.h"

namespace TermMux::Testing {

struct TestPane : std::enable_shared_from_this<TestPane> {
    explicit TestPane(std::string name = {}) : name(std::move(name)) {}
    std::string name;
};

using WeakTestPane = WeakPaneHandle<TestPane>;

}  // namespace TermMux::Testing
