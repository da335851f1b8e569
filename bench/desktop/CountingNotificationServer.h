// A notification server that only counts what it is asked to show.
#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace OmbryBench {

// Answers the two org.freedesktop.Notifications calls as D-Bus slots: it drops everything a
// notification carries and keeps one running total, which Notify raises and count() reads
// in-process.
class CountingNotificationServer final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    int count() const { return count_; }

  public Q_SLOTS:
    QString GetServerInformation(QString& vendor, QString& version, QString& specification) {
        vendor = QStringLiteral("bench");
        version = QStringLiteral("1");
        specification = QStringLiteral("1.2");
        return QStringLiteral("counting");
    }
    uint Notify(const QString&, uint, const QString&, const QString&, const QString&,
                const QStringList&, const QVariantMap&, int) {
        // The new total doubles as the notification id, so ids start at 1 and every call counts.
        return uint(++count_);
    }

  private:
    int count_ = 0;
};

}  // namespace OmbryBench
