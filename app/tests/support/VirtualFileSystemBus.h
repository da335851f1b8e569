// GIO's virtual file system daemon (gvfsd, with its FUSE folder) on a session bus of the test's
// own. The bus activates no service, so the daemon finds no keyring and saves no password; its
// FUSE folder is "gvfs" in a runtime folder of the test's own. A process given address() and
// runtimeFolder() as DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR from its start mounts there.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>

#include "app/tests/support/SambaShare.h"
#include "platform/keychain/testing/PrivateBusConfiguration.h"

namespace Ombry::Testing {

class VirtualFileSystemBus final {
  public:
    VirtualFileSystemBus() {
        QDir(folder_.path()).mkpath(QStringLiteral("run"));
        ::chmod(runtimeFolder().toUtf8().constData(), 0700);
        const OmbryKeychain::Testing::PrivateBusConfiguration configuration(folder_.path().toStdString());
        startInOwnGroup(bus_, QStringLiteral("dbus-daemon"),
                        {QStringLiteral("--config-file=") + QString::fromStdString(configuration.file),
                         QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                         QStringLiteral("--print-address=1")});
        QDeadlineTimer deadline(std::chrono::seconds(15));
        while (!bus_.canReadLine() && bus_.state() != QProcess::NotRunning &&
               !deadline.hasExpired())
            bus_.waitForReadyRead(100);
        if (bus_.canReadLine()) address_ = QString::fromUtf8(bus_.readLine()).trimmed();
        EXPECT_FALSE(address_.isEmpty()) << "dbus-daemon printed no address";

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
        daemon_.setProcessEnvironment(environment);
        daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        startInOwnGroup(daemon_, QStringLiteral("/usr/libexec/gvfsd"), {});
        while (!fuseFolderMounted() && daemon_.state() != QProcess::NotRunning &&
               !deadline.hasExpired())
            daemon_.waitForFinished(100);
        EXPECT_TRUE(fuseFolderMounted()) << "gvfsd made no FUSE folder in " << fuseFolder().toStdString();
    }
    ~VirtualFileSystemBus() {
        endGroup(daemon_);
        // The FUSE folder goes with its daemon, a moment later; should it linger, it is taken
        // off here.
        QDeadlineTimer deadline(std::chrono::seconds(5));
        while (fuseFolderMounted() && !deadline.hasExpired()) QThread::msleep(20);
        if (fuseFolderMounted())
            QProcess::execute(QStringLiteral("fusermount3"),
                              {QStringLiteral("-u"), QStringLiteral("-z"), fuseFolder()});
        endGroup(bus_);
    }
    VirtualFileSystemBus(const VirtualFileSystemBus&) = delete;
    VirtualFileSystemBus& operator=(const VirtualFileSystemBus&) = delete;

    const QString& address() const { return address_; }
    QString runtimeFolder() const { return folder_.filePath(QStringLiteral("run")); }
    QString fuseFolder() const { return runtimeFolder() + QStringLiteral("/gvfs"); }

    // A gio command run against this daemon; its exit status.
    int gio(const QStringList& arguments) const {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("gio"), arguments);
        process.closeWriteChannel();
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

  private:
    bool fuseFolderMounted() const {
        QFile mounts(QStringLiteral("/proc/self/mounts"));
        if (!mounts.open(QIODevice::ReadOnly)) return false;
        const QByteArray needle = " " + fuseFolder().toUtf8() + " ";
        return mounts.readAll().contains(needle);
    }

    QTemporaryDir folder_;
    QProcess bus_;
    QProcess daemon_;
    QString address_;
};

}  // namespace Ombry::Testing
