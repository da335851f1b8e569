// The portal read behind the display accessibility settings.
#include "app/arrange/DisplayAccessibility.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>
#include <optional>

namespace Ombry {
namespace {

// One boolean of the portal's settings; none when the portal is absent, slow or has no such key.
std::optional<bool> portalSetting(const char* group, const char* key) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QString::fromLatin1(group) << QString::fromLatin1(key);
    const QDBusMessage reply =
        bus.call(call, QDBus::Block, int(DisplayAccessibility::portalTimeout.count()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    // Read answers a variant, which older portals wrap in a second one.
    QVariant value = reply.arguments().front();
    for (int depth = 0; depth < 2 && value.canConvert<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    if (value.typeId() != QMetaType::Bool) return std::nullopt;
    return value.toBool();
}

}  // namespace

DisplayAccessibility DisplayAccessibility::fromDesktop() {
    DisplayAccessibility settings;
    if (auto animations = portalSetting("org.gnome.desktop.interface", "enable-animations"))
        settings.reduceMotion = !*animations;
    if (auto contrast = portalSetting("org.gnome.desktop.a11y.interface", "high-contrast"))
        settings.increaseContrast = *contrast;
    return settings;
}

}  // namespace Ombry
