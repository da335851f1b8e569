// Closes every terminal window a test left open and waits until each is gone, so the next test
// finds none of them.
#pragma once

#include <QPointer>
#include <algorithm>
#include <vector>

#include "app/tests/support/AllTerminalWindows.h"
#include "app/tests/support/QtApp.h"
#include "app/window/TerminalWindow.h"

namespace Ombry::Testing {

inline void closeTerminalWindows() {
    std::vector<QPointer<Ombry::TerminalWindow>> open;
    for (auto* window : Ombry::Testing::allTerminalWindows()) open.emplace_back(window);
    for (const auto& window : open)
        if (window) window->close();
    spinUntil([&] {
        return std::all_of(open.begin(), open.end(), [](const auto& each) { return !each; });
    });
}

}  // namespace Ombry::Testing
