// The notification server's authorisation question and the posting of one notification.
#include "app/attention/NotificationDelivery.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include "app/profile/AppValidationProfile.h"

namespace Ombry {
namespace {

// Runs done(reply was no error) once the call answered, failed or timed out.
void whenAnswered(QDBusConnection& connection, const QDBusMessage& message, QObject* owner,
                  std::function<void(bool)> done) {
    // The watcher is a child of owner, which is also the connection's context, so if owner is
    // destroyed first the watcher goes with it and done does not run.
    auto* watcher = new QDBusPendingCallWatcher(
        connection.asyncCall(message, NotificationDelivery::callTimeoutMilliseconds), owner);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, owner,
                     [watcher, done = std::move(done)] {
                         // Deferred deletion is needed because this runs inside the watcher's own
                         // signal, and isError is still read on the next line.
                         watcher->deleteLater();
                         done(!watcher->isError());
                     });
}

// Only the method name varies; a caller with arguments appends them to the returned message.
QDBusMessage call(const char* method) {
    return QDBusMessage::createMethodCall(QString::fromLatin1(NotificationDelivery::service),
                                          QString::fromLatin1(NotificationDelivery::path),
                                          QString::fromLatin1(NotificationDelivery::interface),
                                          QString::fromLatin1(method));
}

}  // namespace

NotificationDelivery::NotificationDelivery(QDBusConnection connection)
    : connection_(std::move(connection)) {}

// A non-empty waiting_ means a question is already on its way. Three requests made before the
// reply cause one server call, and its result then goes to all three in the order they asked.
void NotificationDelivery::requestAuthorization(std::function<void(bool)> answer) {
    waiting_.push_back(std::move(answer));
    if (waiting_.size() > 1) return;  // the question already on its way answers this one too
    if (!connection_.isConnected()) {
        auto waiting = std::exchange(waiting_, {});
        // Without a bus the answers run before requestAuthorization returns, so a caller must have
        // its state ready beforehand.
        for (auto& each : waiting) each(false);
        return;
    }
    // A reply without an error counts as granted; its contents are not read.
    whenAnswered(connection_, call("GetServerInformation"), this, [this](bool granted) {
        // The list is emptied before the answers run. An answer that asks again then starts a new
        // question, instead of growing the vector during the loop or waiting on a reply that has
        // already come.
        auto waiting = std::exchange(waiting_, {});
        for (auto& each : waiting) each(granted);
    });
}

// Goes from the cheapest test to the slowest: the connection, a running server, then a server the
// bus could start. The last two ask the bus and block the calling thread, so this does not suit a
// frequently run path.
std::optional<QString> NotificationDelivery::unavailableReason() const {
    if (!connection_.isConnected()) {
        const QDBusError error = connection_.lastError();
        return QStringLiteral("Desktop notifications are off: Ombry has no D-Bus session bus") +
               (error.isValid() ? QStringLiteral(" (") + error.message() + QStringLiteral(")")
                                : QString()) +
               QStringLiteral(".");
    }
    const QString name = QString::fromLatin1(service);
    const auto* bus = connection_.interface();
    // A failed query yields false here and falls through to the activatable names.
    if (bus && bus->isServiceRegistered(name).value()) return std::nullopt;
    // A server that is not running but can be activated counts as available, because the bus
    // starts it when a call is addressed to it.
    const QDBusMessage activatable = connection_.call(
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                       QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"),
                                       QStringLiteral("ListActivatableNames")),
        QDBus::Block, callTimeoutMilliseconds);
    // The empty test protects constFirst, which requires an element.
    if (!activatable.arguments().isEmpty() &&
        activatable.arguments().constFirst().toStringList().contains(name))
        return std::nullopt;
    return QStringLiteral("Desktop notifications are off: no notification server "
                          "(org.freedesktop.Notifications) runs on the session bus.");
}

// The callback reports whether the server accepted the call, not whether the user saw the
// notification. Without a bus it runs with false before post returns; otherwise it runs after the
// reply, an error or the timeout.
void NotificationDelivery::post(const QString& title, const QString& body,
                                std::function<void(bool)> done) {
    if (!connection_.isConnected()) {
        done(false);
        return;
    }
    const QString application = QString::fromStdString(bundleIdentifier());
    QVariantMap hints;
    // This hint takes the desktop id without the ".desktop" suffix, unlike the launcher's URI.
    hints.insert(QStringLiteral("desktop-entry"), application);
    hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    // Notify has a fixed argument order and signature, so the integer widths are spelled out:
    // unsigned 32-bit for the replaced id and signed 32-bit for the expiry.
    QDBusMessage message = call("Notify");
    // Replaces nothing (id 0), no icon, no actions, the server's own expiry.
    message << QStringLiteral("Ombry") << quint32(0) << QString() << title << body << QStringList()
            << hints << qint32(-1);
    whenAnswered(connection_, message, this, std::move(done));
}

}  // namespace Ombry
