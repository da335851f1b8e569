// Qt reads a single "&" in a button, menu or tab title as the mark of a keyboard mnemonic and
// draws the next letter underlined instead of the "&" itself. Titles here never mean one, so
// every title that may hold an "&" passes through literalTitle, which doubles it.
#pragma once

#include <QString>

namespace Ombry {

inline QString literalTitle(QString title) {
    return title.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace Ombry
