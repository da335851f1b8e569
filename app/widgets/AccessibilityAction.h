// A custom accessibility action: a spoken name and a handler that answers whether it acted.
// Arrange mode's cards and the panes' accessibility groups offer lists of them.
#pragma once

#include <QString>
#include <functional>
#include <vector>

namespace Ombry {

struct AccessibilityAction {
    QString name;
    std::function<bool()> handler;
};

using AccessibilityActions = std::vector<AccessibilityAction>;

}  // namespace Ombry
