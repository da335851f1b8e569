// Bus probes: the signal counter and the stand-in login manager.
#include "app/tests/support/BusProbes.h"

namespace Ombry::Testing {

// Signals arrive through a slot that adds to a count, while GetSession answers with the fixed path
// and keeps the name asked.
SignalCounter::SignalCounter(QDBusConnection connection, const char* interface, const char* name) {
    connected_ = connection.connect(QString(), QString(), QString::fromLatin1(interface),
                                    QString::fromLatin1(name), this, SLOT(seen()));
}

void SignalCounter::seen() {
    ++count_;
}

QString FakeLoginManager::asked() const {
    return answered_ ? asked_ : QString();
}

QDBusObjectPath FakeLoginManager::GetSession(const QString& name) {
    asked_ = name;
    // Set after asked_, so a thread that sees the flag true in asked() also sees that name.
    answered_ = true;
    return QDBusObjectPath(session_);
}

}  // namespace Ombry::Testing
