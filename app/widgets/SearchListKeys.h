// The keys of a search field over a list of results: Down and Up move the selection, Return (or
// Enter) acts on the selected row, Escape dismisses. Main thread only.
#pragma once

#include <functional>

class QKeyEvent;

namespace Ombry {

struct SearchListActions {
    std::function<void(int step)> moveSelection;  // +1 down, -1 up
    std::function<void()> actOnSelection;
    std::function<void()> dismiss;
};

// Carries the key out; false for a key a search list does not take.
bool handleSearchListKey(const QKeyEvent& key, const SearchListActions& actions);

}  // namespace Ombry
