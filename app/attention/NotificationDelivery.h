// Desktop notifications through the freedesktop notification server
// (org.freedesktop.Notifications) on a D-Bus connection. Posting is "authorised" when a server
// answers GetServerInformation; one such question runs at a time and every notification waiting
// for it shares the answer. Every notification is new (none replaces another) and names the
// application's desktop entry. A server that hangs, errs or is missing costs only the
// notification. Main thread.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace Ombry {

class NotificationDelivery final : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* service = "org.freedesktop.Notifications";
    static constexpr const char* path = "/org/freedesktop/Notifications";
    static constexpr const char* interface = "org.freedesktop.Notifications";
    // How long a server may take to answer before the notification is given up.
    static constexpr int callTimeoutMilliseconds = 5000;

    explicit NotificationDelivery(QDBusConnection connection);
    void setConnection(QDBusConnection connection) { connection_ = std::move(connection); }

    // Answers whether a notification server answers now.
    void requestAuthorization(std::function<void(bool granted)> answer);
    bool authorizationRunning() const { return !waiting_.empty(); }
    // Whether the delivery has a bus to post on at all.
    bool connected() const { return connection_.isConnected(); }
    // Why notifications cannot reach the desktop now, as Settings says it: no session bus, or no
    // notification server running or activatable on it; none when one is there.
    std::optional<QString> unavailableReason() const;
    // Posts the notification; done(true) once the server accepted it.
    void post(const QString& title, const QString& body, std::function<void(bool accepted)> done);

  private:
    QDBusConnection connection_;
    std::vector<std::function<void(bool)>> waiting_;
};

}  // namespace Ombry
