#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <memory>

#include "VarekSecurity/applock/AppLockController.h"

namespace Ombry {

// Where the system's screen locks are announced: the screen saver's ActiveChanged on the session
// bus, and the login manager's Lock for this process's login session on the system bus.
struct SystemLockSources {
    QDBusConnection sessionBus;
    QDBusConnection systemBus;
    // The object path of the login session whose Lock counts; empty when there is none.
    QString loginSessionPath;

    // The desktop's buses, with the login session the login manager names for this process.
    static SystemLockSources ofThisProcess();
};

// The login manager's object for this process's session ("auto": the caller's session, or the
// user's graphical one); empty when the manager does not answer in time or knows none.
QString loginSessionPath(const QDBusConnection& systemBus);

// Reports every screen lock of the system to an app lock controller as `systemLocked`. Only the
// owners of the well-known names are heard (the screen saver, the login manager), and for the
// login manager only this process's session: anyone else on the bus can send the same signals.
// A screen saver turning off or a session unlocking unlocks nothing. Lives on the thread of the
// controller's executor (the main thread), where the signals arrive.
class SystemLockListener final : public QObject {
    Q_OBJECT

  public:
    static constexpr const char* screenSaverService = "org.freedesktop.ScreenSaver";
    static constexpr const char* screenSaverInterface = "org.freedesktop.ScreenSaver";
    static constexpr const char* loginService = "org.freedesktop.login1";
    static constexpr const char* loginSessionInterface = "org.freedesktop.login1.Session";

    SystemLockListener(std::weak_ptr<VarekSecurity::AppLockController> controller,
                       SystemLockSources sources, QObject* parent = nullptr);
    ~SystemLockListener() override;

    // Which of the two sources could be subscribed to.
    bool hearsScreenSaver() const { return hearsScreenSaver_; }
    bool hearsLoginSession() const { return hearsLoginSession_; }

  private Q_SLOTS:
    void screenSaverActiveChanged(bool active);
    void loginSessionLocked();

  private:
    void reportSystemLocked();

    std::weak_ptr<VarekSecurity::AppLockController> controller_;
    SystemLockSources sources_;
    bool hearsScreenSaver_ = false;
    bool hearsLoginSession_ = false;
};

}  // namespace Ombry
