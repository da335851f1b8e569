// A D-Bus message bus of the test's own (dbus-daemon on a socket in a temporary folder, starting
// none of the machine's services), and connections to it under names unique in the process.
#pragma once

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusError>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "app/tests/support/QtApp.h"
#include "platform/keychain/testing/PrivateBusConfiguration.h"

namespace Ombry::Testing {

class PrivateBus final {
  public:
    // The bus starts only the given services of those the machine has installed.
    explicit PrivateBus(const std::vector<std::string>& installedServices = {}) {
        qtApp();
        const OmbryKeychain::Testing::PrivateBusConfiguration configuration(folder_.path().toStdString());
        for (const auto& name : installedServices)
            EXPECT_TRUE(configuration.offerInstalledService(name)) << name << " is not installed";
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + QString::fromStdString(configuration.file),
                       QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                       QStringLiteral("--print-address=1")});
        QDeadlineTimer deadline(std::chrono::seconds(15));
        while (!daemon_.canReadLine() && daemon_.state() != QProcess::NotRunning &&
               !deadline.hasExpired()) {
            daemon_.waitForReadyRead(100);
        }
        if (daemon_.canReadLine()) address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        EXPECT_FALSE(address_.isEmpty()) << "dbus-daemon printed no address";
    }
    ~PrivateBus() {
        for (const auto& name : names_) QDBusConnection::disconnectFromBus(name);
        daemon_.kill();
        daemon_.waitForFinished();
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // The bus's address, for programs of the test's own (dbus-monitor, say).
    const QString& address() const { return address_; }

    // A new connection of this process to the bus.
    QDBusConnection connect() {
        static std::atomic<int> serial{0};
        names_ << QStringLiteral("ombry-test-bus-%1").arg(serial++);
        auto connection = QDBusConnection::connectToBus(address_, names_.back());
        EXPECT_TRUE(connection.isConnected()) << connection.lastError().message().toStdString();
        return connection;
    }

  private:
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

}  // namespace Ombry::Testing
