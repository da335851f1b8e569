// PaneTitleInfo: spoken forms, tool tip, status text and durations.
#include "app/pane/PaneTitleInfo.h"

#include <QLocale>
#include <QStringList>

#include "app/menu/MenuModel.h"

namespace Ombry {
namespace {

// Formats title information for the eye and for speech, without keeping any state. Spoken
// sentences are looked up by their fixed English text first and get their value in place of %@
// afterwards, so the lookup key never depends on the value. The status forms choose their wording
// by the alternative the variant holds, and both take running times from durationText().
QString reading(const char* english) {
    return localizedTitle("TerminalReading", english);
}

QString integerText(std::int64_t value) {
    return QLocale().toString(static_cast<qlonglong>(value));
}

}  // namespace

QString PaneTitleInfo::durationText(std::int64_t seconds, bool spoken) {
    if (seconds < 0) seconds = 0;
    if (!spoken) {
        if (seconds < 60) return QStringLiteral("%1s").arg(seconds);
        // Units below the two shown are dropped: 125 gives "2m 5s", and 3725 gives "1h 2m" without
        // its 5 seconds.
        if (seconds < 3600) return QStringLiteral("%1m %2s").arg(seconds / 60).arg(seconds % 60);
        return QStringLiteral("%1h %2m").arg(seconds / 3600).arg(seconds % 3600 / 60);
    }
    if (seconds < 60)
        return reading(seconds == 1 ? "%@ second" : "%@ seconds")
            .replace(QStringLiteral("%@"), integerText(seconds));
    // 60 to 119 seconds are all "1 minute", which needs the singular sentence. Speech has no
    // hours: 5400 seconds are 90 minutes.
    if (seconds < 120) return reading("%@ minute").replace(QStringLiteral("%@"), integerText(1));
    return reading("%@ minutes").replace(QStringLiteral("%@"), integerText(seconds / 60));
}

QString PaneTitleInfo::shownText(const QString& text) {
    // Cutting first bounds the loop below, however long the text is.
    QString shown = text.left(maximumShownCharacters);
    for (QChar& c : shown) {
        const char16_t unit = c.unicode();
        // Each control character becomes one space, so the length stays the same and a line break
        // cannot split the label.
        if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F)) c = QLatin1Char(' ');
    }
    return shown;
}

QString PaneTitleInfo::accessibilityDescription() const {
    QStringList parts{name};
    // Redaction withholds only branch and host here; name, status and colour are still spoken.
    if (!redacted) {
        if (branch) parts << reading("branch %@").replace(QStringLiteral("%@"), *branch);
        if (host) parts << reading("SSH %@").replace(QStringLiteral("%@"), *host);
    }
    if (const auto* running = std::get_if<Running>(&status))
        parts << reading("command running for %@")
                     .replace(QStringLiteral("%@"), durationText(running->seconds, true));
    else if (const auto* failed = std::get_if<Failed>(&status))
        parts << reading("last command failed with code %@")
                     .replace(QStringLiteral("%@"), integerText(failed->code));
    else if (std::holds_alternative<Succeeded>(status))
        parts << reading("last command succeeded");
    if (color)
        parts << reading("%@ label")
                     .replace(QStringLiteral("%@"),
                              QLocale().toLower(localizedTitle("Menu", paneColorName(*color))));
    return parts.join(QStringLiteral(", "));
}

QString PaneTitleInfo::paneAccessibilityLabel(const std::optional<QString>& position,
                                              bool isPrivate) const {
    QStringList parts{name};
    // When redacted, even whether the terminal is local or remote stays unsaid.
    if (!redacted)
        parts << (host ? reading("remote terminal %@").replace(QStringLiteral("%@"), *host)
                       : reading("local terminal"));
    if (position) parts << *position;
    // A pane already named with the localized private-session title would otherwise say it twice.
    if (isPrivate && name != localizedTitle("Menu", "Private Session"))
        parts << reading("private session");
    return parts.join(QStringLiteral(", "));
}

std::optional<QString> PaneTitleInfo::toolTip() const {
    // The bar turns this missing value into an empty tool tip, which clears the previous one.
    if (redacted) return std::nullopt;
    QStringList parts{name};
    if (branch) parts << *branch;
    if (host) parts << *host;
    return parts.join(QStringLiteral(" · "));
}

QString PaneTitleInfo::statusText() const {
    if (const auto* running = std::get_if<Running>(&status))
        return QStringLiteral("● ") + durationText(running->seconds, false);
    // The code is written in plain digits here, while the spoken form uses the locale's.
    if (const auto* failed = std::get_if<Failed>(&status))
        return QStringLiteral("✗ ") + QString::number(failed->code);
    if (std::holds_alternative<Succeeded>(status)) return QStringLiteral("✓");
    return {};
}

}  // namespace Ombry
