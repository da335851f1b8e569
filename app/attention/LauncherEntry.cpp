// The launcher-entry signal: the mapping from the progress summary, and the send.
#include "app/attention/LauncherEntry.h"

#include <QDBusMessage>
#include <QVariantMap>
#include <algorithm>

#include "app/profile/AppValidationProfile.h"

namespace Ombry {

// Maps the progress summary to what the launcher can show and sends it as one D-Bus signal. The
// mapping leaves the count fields at their defaults for its caller to fill in. Sending writes all
// five properties each time, so a hidden bar or count is stated explicitly.
LauncherEntry::Update LauncherEntry::update(
    const std::optional<TermSession::ProgressState>& summary) {
    using Case = TermSession::ProgressState::Case;
    if (!summary) return {};
    switch (summary->kind) {
        case Case::percent:
            // Percentages become fractions, clamped to the documented range: 42 gives 0.42 and 130
            // gives 1.0.
            return {double(std::clamp<std::int64_t>(summary->percent, 0, 100)) / 100.0, true,
                    false};
        case Case::error:
            return {0, false, true};
        case Case::none:
        case Case::indeterminate:
        case Case::paused:
            break;
    }
    return {};
}

QString LauncherEntry::applicationURI() {
    // Built from the same bundle identifier as AttentionCenter::desktopEntryName, and the two must
    // keep naming the same desktop entry.
    return QStringLiteral("application://") + QString::fromStdString(bundleIdentifier()) +
           QStringLiteral(".desktop");
}

LauncherEntry::LauncherEntry(QDBusConnection connection, QString applicationURI)
    : connection_(std::move(connection)), applicationURI_(std::move(applicationURI)) {}

bool LauncherEntry::send(const Update& update) {
    QDBusMessage message =
        QDBusMessage::createSignal(QString::fromLatin1(objectPath), QString::fromLatin1(interface),
                                   QString::fromLatin1(signal));
    QVariantMap properties;
    properties.insert(QStringLiteral("progress"), update.progress);
    properties.insert(QStringLiteral("progress-visible"), update.progressVisible);
    properties.insert(QStringLiteral("urgent"), update.urgent);
    // The qint64 conversion fixes the D-Bus type of the count as a 64-bit signed integer.
    properties.insert(QStringLiteral("count"), qint64(update.count));
    properties.insert(QStringLiteral("count-visible"), update.countVisible);
    message << applicationURI_ << properties;
    // A signal has no reply, so true means the message was queued, not that a launcher received
    // it.
    return connection_.send(message);
}

}  // namespace Ombry
