/*
 * Picks the hand-off URLs out of the program's arguments and gives them to a running instance over
 * the session bus or to this one. The result of forward steers the start: a number is the exit
 * status of this process, none means that it should go on and take the URLs itself.
 */
#include "app/desktop/HandoffForwarding.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>
#include <cstdio>

#include "OmbryLibrary/library/CommandHandoff.h"
#include "ai-core/base/UnicodeText.h"
#include "app/desktop/ApplicationService.h"

namespace Ombry::HandoffForwarding {

QStringList urlsIn(const std::vector<std::string>& arguments) {
    QStringList urls;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const auto colon = argument.find(':');
        if (colon == std::string::npos) continue;
        const std::string scheme = VarekAICore::lowercased(argument.substr(0, colon));
        if (OmbryLibrary::CommandHandoff::routeFromRawValue(scheme))
            urls << QString::fromStdString(argument);
    }
    return urls;
}

std::optional<int> forward(const QStringList& urls, const QDBusConnection& bus) {
    const QString name = ApplicationService::busName();
    // Asking for the owner first avoids a call to a name nobody holds, which would be reported as
    // a failure instead of letting this process start.
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(name))
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        name, ApplicationService::objectPath(name), QStringLiteral("org.freedesktop.Application"),
        QStringLiteral("Open"));
    call << urls << QVariantMap{};
    const QDBusMessage reply = bus.call(call, QDBus::Block, answerMilliseconds);
    // A timeout also arrives as an error message, so an instance that does not answer in time
    // gives status 1 and not a second launch.
    if (reply.type() == QDBusMessage::ReplyMessage) return 0;
    std::fprintf(stderr, "%s\n", reply.errorMessage().toLocal8Bit().constData());
    return 1;
}

void takeHere(const QStringList& urls, const std::function<bool(const QStringList&)>& take) {
    if (take && !urls.isEmpty()) take(urls);
}

}  // namespace Ombry::HandoffForwarding
