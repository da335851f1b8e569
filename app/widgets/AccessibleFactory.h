// Installs an accessibility factory once per process: Qt keeps every installed factory, so a
// second install would only ask the same factory twice. The factory of one widget class's
// interface is written once here too.
#pragma once

#include <QAccessible>
#include <QLatin1String>
#include <QString>

namespace Ombry {

template <QAccessible::InterfaceFactory factory>
void installAccessibleFactoryOnce() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

// The factory that gives each object of the widget class the interface made on it.
template <class Widget, class Interface>
QAccessibleInterface* accessibleOf(const QString& className, QObject* object) {
    if (className != QLatin1String(Widget::staticMetaObject.className())) return nullptr;
    auto* widget = qobject_cast<Widget*>(object);
    return widget ? new Interface(widget) : nullptr;
}

// Installs the factory of the widget class's interface once per process.
template <class Widget, class Interface>
void installAccessibleOnce() {
    installAccessibleFactoryOnce<accessibleOf<Widget, Interface>>();
}

}  // namespace Ombry
