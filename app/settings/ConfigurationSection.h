// The four sections of the settings window, their keys (the inline suggestions' switch only under
// the isolated QA profile, the one place they are drawn), the keys' titles and choice names, and
// the search that decides which keys a search text shows.
#pragma once

#include <QString>
#include <vector>

#include "OmbryLibrary/config/ConfigurationKey.h"

namespace Ombry {

struct ConfigurationSection {
    QString title;  // English; also the localisation key
    std::vector<OmbryLibrary::ConfigurationKey> keys;

    static const std::vector<ConfigurationSection>& all();

    // The keys to show for a search text: all of them for an empty text or a title match,
    // else those whose title or TOML path contains the text (case and diacritics ignored).
    std::vector<OmbryLibrary::ConfigurationKey> visibleKeys(const QString& search) const;

    // The key's label (English; also the localisation key).
    static QString titleOf(OmbryLibrary::ConfigurationKey key);
    // "off" as "Off", "left" as "Left Option" ...; other words unchanged.
    static QString choiceTitle(const QString& word);
    // Text from the "Configuration" table.
    static QString localized(const QString& text);
    // Whether the text contains the other, ignoring case and diacritics.
    static bool containsIgnoringCaseAndMarks(const QString& text, const QString& part);
};

}  // namespace Ombry
