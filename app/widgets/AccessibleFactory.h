// Installs an accessibility factory once per process: Qt keeps every installed factory, so a
// second install would only ask the same factory twice.
#pragma once

#include <QAccessible>

namespace Ombry {

template <QAccessible::InterfaceFactory factory>
void installAccessibleFactoryOnce() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

}  // namespace Ombry
