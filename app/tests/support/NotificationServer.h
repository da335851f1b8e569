// A freedesktop notification server of the test's own (python3-dbus) on a private bus: it
// answers Notify as the test asks (accept, error, hang, vanish) and reports every notification
// it received.
#pragma once

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <vector>

#include "app/tests/support/PrivateBus.h"

namespace Ombry::Testing {

// Runs a Python script as a child process on the given private bus and turns the JSON lines it
// prints into records. The constructor blocks until the child prints its ready line, at most about
// twenty seconds, and records a test failure if that never comes. Construction and later reads
// share one byte buffer, so output that arrives right behind the ready line is kept for the first
// read. The bus must be up before construction, because the child gets its address through the
// environment.
struct ReceivedNotification {
    QString app, summary, body, desktopEntry;
    int replaces = -1;
};

class NotificationServer final {
  public:
    NotificationServer(const PrivateBus& bus, const QString& mode = QStringLiteral("accept")) {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        process_.setProcessEnvironment(environment);
        process_.start(QStringLiteral("/usr/bin/python3"),
                       {QString::fromUtf8(OMBRY_NOTIFICATION_SERVER), mode});
        QDeadlineTimer deadline(std::chrono::seconds(20));
        // Waits in slices of 100 ms, so a child that exits early ends the loop at once instead of
        // using up the deadline.
        while (!buffer_.contains("ready\n") && process_.state() != QProcess::NotRunning &&
               !deadline.hasExpired()) {
            process_.waitForReadyRead(100);
            buffer_ += process_.readAllStandardOutput();
        }
        EXPECT_TRUE(buffer_.contains("ready\n")) << "the notification server did not start: "
                                                 << process_.readAllStandardError().toStdString();
        // Drops the marker and whatever came before it; 6 is the length of "ready\n".
        buffer_.remove(0, buffer_.indexOf("ready\n") + 6);
    }
    ~NotificationServer() {
        // The child sees the end of its input and has five seconds to exit before it is killed.
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    // Every notification received so far (reads what the server printed, without waiting).
    const std::vector<ReceivedNotification>& received() {
        // Takes only what QProcess has already buffered, so the event loop has to run between a
        // notification and this call.
        buffer_ += process_.readAllStandardOutput();
        qsizetype end;
        // Only complete lines are parsed: from "{..}\n{.." one record is made and the rest waits
        // for a later call.
        while ((end = buffer_.indexOf('\n')) >= 0) {
            const auto object = QJsonDocument::fromJson(buffer_.left(end)).object();
            buffer_.remove(0, end + 1);
            received_.push_back({object[QStringLiteral("app")].toString(),
                                 object[QStringLiteral("summary")].toString(),
                                 object[QStringLiteral("body")].toString(),
                                 object[QStringLiteral("hints")]
                                     .toObject()[QStringLiteral("desktop-entry")]
                                     .toString(),
                                 object[QStringLiteral("replaces")].toInt()});
        }
        // The list grows over the server's life; a later call may reallocate it, so keep no
        // reference to an element.
        return received_;
    }
    bool isRunning() const { return process_.state() == QProcess::Running; }
    QProcess& process() { return process_; }

  private:
    QProcess process_;
    QByteArray buffer_;
    std::vector<ReceivedNotification> received_;
};

}  // namespace Ombry::Testing
