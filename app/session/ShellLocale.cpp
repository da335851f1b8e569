// Candidate locales of a pane's shell, tested with newlocale() (the system's locale folders are
// not where Debian keeps compiled locales).
#include "app/session/ShellLocale.h"

#include <locale.h>

#include <QLocale>
#include <clocale>

namespace Ombry {
namespace {

// Changes ASCII letters only, so the result does not depend on the process's own locale.
std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return text;
}

std::optional<std::string> territoryCode(const QLocale& locale) {
    if (locale.territory() == QLocale::AnyTerritory) return std::nullopt;
    auto code = QLocale::territoryToCode(locale.territory()).toStdString();
    if (code.empty()) return std::nullopt;
    return code;
}

}  // namespace

ShellLocale ShellLocale::current() {
    QLocale system = QLocale::system();
    // An empty result yields no candidates, which leaves the choice to the fixed fallbacks in
    // applyShellLocaleDefault.
    if (system.language() == QLocale::C || system.language() == QLocale::AnyLanguage) return {};
    return {QLocale::languageToCode(system.language()).toStdString(), territoryCode(system)};
}

// The order is the preference, as the first that loads wins. For "fr" and "CA" the list is fr_CA,
// fr_FR from Qt's likely territory, and fr_FR again from the doubled language.
std::vector<std::string> shellLocaleCandidates(const ShellLocale& locale) {
    if (!locale.language || locale.language->empty()) return {};
    const std::string& language = *locale.language;
    std::vector<std::string> out;
    if (locale.region) out.push_back(language + "_" + *locale.region);
    QLocale alone(QString::fromStdString(language));
    // Qt falls back to the C locale for a language it does not know, and that locale's territory
    // would say nothing about the user.
    if (alone.language() != QLocale::C)
        if (auto region = territoryCode(alone)) out.push_back(language + "_" + *region);
    out.push_back(language + "_" + upper(language));
    return out;
}

bool localeLoads(const std::string& name) {
    // Asks for all categories at once, and with a null base builds a separate object, so the
    // process's current locale stays as it is.
    locale_t loaded = ::newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    if (!loaded) return false;
    ::freelocale(loaded);
    return true;
}

void applyShellLocaleDefault(std::map<std::string, std::string>& environment,
                             const ShellLocale& locale) {
    // Presence decides, not content: even an empty LANG is left alone.
    if (environment.contains("LANG") || environment.contains("LC_ALL")) return;
    for (const auto& candidate : shellLocaleCandidates(locale)) {
        if (localeLoads(candidate + ".UTF-8")) {
            environment["LANG"] = candidate + ".UTF-8";
            return;
        }
    }
    environment["LANG"] = localeLoads("en_US.UTF-8") ? "en_US.UTF-8" : "C.UTF-8";
}

}  // namespace Ombry
