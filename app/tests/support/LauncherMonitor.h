// dbus-monitor on a private bus, listening to the launcher-entry signals, with the given
// launcher-progress publisher sending to that bus while the monitor lives (and nowhere after).
#pragma once

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QProcess>
#include <QString>
#include <chrono>
#include <memory>

#include "app/attention/DockProgress.h"
#include "app/attention/LauncherEntry.h"
#include "app/tests/support/PrivateBus.h"
#include "app/tests/support/QtApp.h"

namespace Ombry::Testing {

class LauncherMonitor final {
  public:
    explicit LauncherMonitor(DockProgress& progress) : progress_(progress) {
        monitor_.start(
            QStringLiteral("dbus-monitor"),
            {QStringLiteral("--address"), bus_.address(),
             QStringLiteral("type='signal',interface='%1'").arg(LauncherEntry::interface)});
        // The monitor listens once it shows a probe of the same interface.
        connection_ = std::make_unique<QDBusConnection>(bus_.connect());
        listening_ = spinUntil([&] {
            connection_->send(QDBusMessage::createSignal(
                QString::fromLatin1(LauncherEntry::objectPath),
                QString::fromLatin1(LauncherEntry::interface), QStringLiteral("Probe")));
            monitor_.waitForReadyRead(100);
            read();
            return seen_.contains(QStringLiteral("member=Probe"));
        });
        EXPECT_TRUE(listening_) << "dbus-monitor did not listen";
        auto launcher =
            std::make_shared<LauncherEntry>(*connection_, LauncherEntry::applicationURI());
        progress_.setSend(
            [launcher](const LauncherEntry::Update& update) { launcher->send(update); });
    }
    ~LauncherMonitor() {
        progress_.setSend({});
        monitor_.kill();
        monitor_.waitForFinished();
    }

    bool isListening() const { return listening_; }
    // Everything the monitor printed so far (waits a little for more).
    const QString& seen() {
        monitor_.waitForReadyRead(50);
        read();
        return seen_;
    }

  private:
    void read() { seen_ += QString::fromUtf8(monitor_.readAllStandardOutput()); }

    DockProgress& progress_;
    PrivateBus bus_;
    QProcess monitor_;
    std::unique_ptr<QDBusConnection> connection_;
    QString seen_;
    bool listening_ = false;
};

}  // namespace Ombry::Testing
