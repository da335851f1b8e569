#include "app/profile/TerminalWindowTitle.h"

#include "app/profile/AppValidationProfile.h"

namespace Ombry {

QString terminalWindowTitle(const QString& title) {
    QString text = title.isEmpty() ? QStringLiteral("Ombry") : title;
    if (AppValidationProfile::active()) text.prepend(QStringLiteral("[Isolated QA] "));
    return text;
}

}  // namespace Ombry
