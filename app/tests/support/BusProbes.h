// Objects a test puts on a private bus: a counter of signals and a stand-in login manager.
#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <atomic>
#include <utility>

namespace Ombry::Testing {

// Counts every signal of one interface and name a connection receives, from anyone: once it has
// seen one, every other receiver on that connection has had its chance to act on it.
class SignalCounter final : public QObject {
    Q_OBJECT

  public:
    SignalCounter(QDBusConnection connection, const char* interface, const char* name);
    bool isConnected() const { return connected_; }
    int count() const { return count_; }

  public Q_SLOTS:
    void seen();

  private:
    bool connected_ = false;
    int count_ = 0;
};

// The login manager's GetSession, naming one session for every caller. Answer it from a thread
// of its own when the caller blocks on the call.
class FakeLoginManager final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

  public:
    explicit FakeLoginManager(QString session) : session_(std::move(session)) {}
    // The session name of the last question.
    QString asked() const;

  public Q_SLOTS:
    QDBusObjectPath GetSession(const QString& name);

  private:
    const QString session_;
    std::atomic<bool> answered_{false};
    QString asked_;
};

}  // namespace Ombry::Testing
