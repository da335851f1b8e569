/*
 * Builds the fixed table of settings sections once and answers searches over it. The settings
 * window walks the table to make its rows, then asks each section which of its keys fit the search
 * text. Titles are stored in English and translated at the moment of use, so a search compares
 * text in the user's language, and also the key's raw path. Both sides of a comparison are folded
 * the same way first, which makes case and accents irrelevant.
 */
#include "app/settings/ConfigurationSection.h"

#include <QCoreApplication>

#include "app/profile/AppValidationProfile.h"

namespace Ombry {

namespace {

using Key = OmbryLibrary::ConfigurationKey;

// KD normalisation splits an accented letter into its base and a combining mark, which the loop
// drops: “É” becomes “E” plus U+0301, then “E”, and case folding makes it “e”. Characters outside
// the basic plane survive, because their surrogate halves are not in the dropped category.
QString folded(const QString& text) {
    QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString result;
    result.reserve(decomposed.size());
    for (const QChar character : decomposed)
        if (character.category() != QChar::Mark_NonSpacing) result.append(character);
    return result.toCaseFolded();
}

// Inline command suggestions are drawn only under the isolated QA profile: elsewhere their switch
// would change nothing a person can see, so it is not offered (the key still reads and writes).
std::vector<Key> suggestionKeys() {
    std::vector<Key> keys;
    if (AppValidationProfile::active()) keys.push_back(Key::predictionEnabled);
    keys.push_back(Key::predictionLocalModel);
    keys.push_back(Key::predictionLocalModelFile);
    return keys;
}

}  // namespace

// The table is built on the first call and kept for the run, so whether the suggestion switch is
// listed is settled at that moment. ConfigurationWindow::filter pairs its group boxes with this
// table by index and relies on the order staying the same.
const std::vector<ConfigurationSection>& ConfigurationSection::all() {
    static const std::vector<ConfigurationSection> sections{
        {QStringLiteral("Terminal"),
         {Key::fontSize, Key::fontFamily, Key::colorTheme, Key::bidi, Key::copyOnSelect,
          Key::shellIntegration, Key::optionAsMeta, Key::paneTitleBar, Key::confirmClose}},
        {QStringLiteral("History"),
         {Key::historyEnabled, Key::historyImport, Key::historyRetention}},
        {QStringLiteral("Suggestions"), suggestionKeys()},
        {QStringLiteral("Privacy"),
         {Key::remoteClipboard, Key::pasteRiskWarnings, Key::notificationContent}},
    };
    return sections;
}

QString ConfigurationSection::localized(const QString& text) {
    // The temporary UTF-8 bytes live until the call returns. translate gives back the source text
    // when no translation is found.
    return QCoreApplication::translate("Configuration", text.toUtf8().constData());
}

// A part that folds to nothing, such as a lone combining accent, counts as contained in every
// text.
bool ConfigurationSection::containsIgnoringCaseAndMarks(const QString& text, const QString& part) {
    return folded(text).contains(folded(part));
}

std::vector<Key> ConfigurationSection::visibleKeys(const QString& search) const {
    const QString query = search.trimmed();
    // In English, “hist” is found in “History”, so that section returns all three of its keys
    // without testing them one by one.
    if (query.isEmpty() || containsIgnoringCaseAndMarks(localized(title), query)) return keys;
    std::vector<Key> shown;
    for (auto key : keys) {
        const auto path =
            QString::fromUtf8(key.rawValue().data(), static_cast<qsizetype>(key.rawValue().size()));
        if (containsIgnoringCaseAndMarks(localized(titleOf(key)), query) ||
            containsIgnoringCaseAndMarks(path, query))
            shown.push_back(key);
    }
    return shown;
}

// The result is untranslated, so callers pass it through localized before showing or searching it.
// A key without a case here gets an empty title.
QString ConfigurationSection::titleOf(Key key) {
    switch (key) {
        case Key::fontSize:
            return QStringLiteral("Text size");
        case Key::bidi:
            return QStringLiteral("Right-to-left text");
        case Key::copyOnSelect:
            return QStringLiteral("Copy on selection");
        case Key::remoteClipboard:
            return QStringLiteral("Allow SSH programs to write to the clipboard");
        case Key::shellIntegration:
            return QStringLiteral("Shell integration in new local panes");
        case Key::optionAsMeta:
            return QStringLiteral("Alt as Meta");
        case Key::historyEnabled:
            return QStringLiteral("Record command history");
        case Key::historyImport:
            return QStringLiteral("Import shell history");
        case Key::historyRetention:
            return QStringLiteral("Keep history");
        case Key::predictionEnabled:
            return QStringLiteral("Inline command suggestions");
        case Key::predictionLocalModel:
            return QStringLiteral("On-device prediction model");
        case Key::predictionLocalModelFile:
            return QStringLiteral("Own model file (GGUF)");
        case Key::notificationContent:
            return QStringLiteral("Terminal content in notifications");
        case Key::pasteRiskWarnings:
            return QStringLiteral("Review risky clipboard pastes");
        case Key::paneTitleBar:
            return QStringLiteral("Pane title bars");
        case Key::fontFamily:
            return QStringLiteral("Font");
        case Key::colorTheme:
            return QStringLiteral("Color theme");
        case Key::confirmClose:
            return QStringLiteral("Ask before closing running programs");
    }
    return {};
}

// Unlike titleOf, this returns text that is already translated. The comparison with the table is
// case-sensitive.
QString ConfigurationSection::choiceTitle(const QString& word) {
    static const std::pair<const char*, const char*> names[] = {
        {"off", "Off"},
        {"left", "Left Alt"},
        {"right", "Right Alt"},
        {"both", "Both Alt keys"},
        {"auto", "Automatic"},
        {"always", "Always"},
        {"never", "Never"},
    };
    for (const auto& [raw, name] : names)
        if (word == QLatin1String(raw)) return localized(QString::fromUtf8(name));
    return word;
}

}  // namespace Ombry
