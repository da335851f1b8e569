// The rule that picks the terminal window a reopened tab returns to, over any window type whose
// state the caller describes: the first usable one of the candidates in order, then the key
// window, then the tracked windows newest first. A window is usable when it is not excluded, is
// tracked, has no sheet, and is visible, miniaturised or a background tab of a visible group.
#pragma once

#include <algorithm>
#include <functional>
#include <vector>

namespace Ombry {

struct WindowFacts {
    bool hasSheet = false;
    bool visible = false;
    bool miniaturized = false;
    bool groupSelectedVisible = false;  // its tab group's selected window is visible
};

template <typename Window>
Window* preferredWindow(const std::vector<Window*>& candidates, Window* key,
                        const std::vector<Window*>& trackedOldestFirst, Window* excluded,
                        const std::function<WindowFacts(Window*)>& factsOf) {
    auto usable = [&](Window* window) {
        if (!window || window == excluded) return false;
        if (std::find(trackedOldestFirst.begin(), trackedOldestFirst.end(), window) ==
            trackedOldestFirst.end())
            return false;
        const WindowFacts facts = factsOf(window);
        return !facts.hasSheet &&
               (facts.visible || facts.miniaturized || facts.groupSelectedVisible);
    };
    for (Window* window : candidates)
        if (usable(window)) return window;
    if (usable(key)) return key;
    for (auto it = trackedOldestFirst.rbegin(); it != trackedOldestFirst.rend(); ++it)
        if (usable(*it)) return *it;
    return nullptr;
}

}  // namespace Ombry
