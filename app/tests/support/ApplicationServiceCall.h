// Calls a method of the application's bus service through gdbus, as the desktop would, while
// the test's event loop keeps serving it.
#pragma once

#include <QProcess>
#include <QStringList>
#include <chrono>
#include <utility>

#include "app/desktop/ApplicationService.h"
#include "app/tests/support/PrivateBus.h"
#include "app/tests/support/QtApp.h"

namespace Ombry::Testing {

// The exit status of gdbus and what it wrote.
inline std::pair<int, QString> callApplicationService(const PrivateBus& bus, const QString& method,
                                                      const QStringList& arguments) {
    QProcess gdbus;
    gdbus.start(QStringLiteral("gdbus"),
                QStringList{QStringLiteral("call"), QStringLiteral("--address"), bus.address(),
                            QStringLiteral("--dest"), ApplicationService::busName(),
                            QStringLiteral("--object-path"),
                            ApplicationService::objectPath(ApplicationService::busName()),
                            QStringLiteral("--method"),
                            QStringLiteral("org.freedesktop.Application.") + method} +
                    arguments);
    spinUntil([&] { return gdbus.state() == QProcess::NotRunning; }, std::chrono::seconds(30));
    return {gdbus.exitCode(),
            QString::fromUtf8(gdbus.readAllStandardOutput() + gdbus.readAllStandardError())};
}

}  // namespace Ombry::Testing
