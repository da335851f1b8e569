// Candidate locales of a pane's shell, tested with newlocale() (the system's locale folders are
// not where Debian keeps compiled locales). The user's locale is read with ICU's locale data.
#include "TermMux/launch/ShellLocale.h"

#include <locale.h>
#include <unicode/locid.h>

#include <algorithm>
#include <clocale>
#include <string_view>

namespace TermMux {
namespace {

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return text;
}

std::string variable(const ShellLocale::Environment& environment, const char* name) {
    auto found = environment.find(name);
    return found == environment.end() ? std::string() : found->second;
}

// The locale name the user's messages follow, as POSIX names it ("fr_CA.UTF-8@euro").
std::string localeName(const ShellLocale::Environment& environment) {
    std::string name = variable(environment, "LC_ALL");
    if (name.empty()) name = variable(environment, "LC_MESSAGES");
    if (name.empty()) name = variable(environment, "LANG");
    if (name.empty() || name == "C" || name == "POSIX") return {};
    const std::string languages = variable(environment, "LANGUAGE");
    const std::string first = languages.substr(0, languages.find(':'));
    if (first.size() > name.size() || !name.starts_with(first)) return first;
    return name;
}

// Whether the locale data has a locale of the language in the region.
bool usedIn(std::string_view language, std::string_view region) {
    std::int32_t count = 0;
    const icu::Locale* available = icu::Locale::getAvailableLocales(count);
    return std::any_of(available, available + count, [&](const icu::Locale& locale) {
        return language == locale.getLanguage() && region == locale.getCountry();
    });
}

// The region a language alone is most likely used in (likely subtags); none for a language the
// locale data does not know.
std::optional<std::string> likelyRegion(const std::string& language) {
    icu::Locale alone(language.c_str());
    UErrorCode status = U_ZERO_ERROR;
    alone.addLikelySubtags(status);
    if (U_FAILURE(status) || *alone.getCountry() == '\0') return std::nullopt;
    return std::string(alone.getCountry());
}

}  // namespace

ShellLocale ShellLocale::ofEnvironment(const Environment& environment) {
    const std::string name = localeName(environment);
    if (name.empty()) return {};
    // Canonical form: the codeset goes, old codes are replaced ("iw" is "he").
    const icu::Locale locale = icu::Locale::createCanonical(name.c_str());
    std::string language = locale.getLanguage();
    // Norwegian without a written standard is Bokmål, the one the C library has locales of.
    if (language == "no") language = "nb";
    if (locale.isBogus() || language.empty()) return {};
    auto likely = likelyRegion(language);
    if (!likely) return {};
    const std::string region = locale.getCountry();
    if (!region.empty() && usedIn(language, region)) return {language, region};
    return {language, likely};
}

std::vector<std::string> shellLocaleCandidates(const ShellLocale& locale) {
    if (!locale.language || locale.language->empty()) return {};
    const std::string& language = *locale.language;
    std::vector<std::string> out;
    if (locale.region) out.push_back(language + "_" + *locale.region);
    if (auto region = likelyRegion(language)) out.push_back(language + "_" + *region);
    out.push_back(language + "_" + upper(language));
    return out;
}

bool localeLoads(const std::string& name) {
    locale_t loaded = ::newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    if (!loaded) return false;
    ::freelocale(loaded);
    return true;
}

void applyShellLocaleDefault(std::map<std::string, std::string>& environment,
                             const ShellLocale& locale) {
    if (environment.contains("LANG") || environment.contains("LC_ALL")) return;
    for (const auto& candidate : shellLocaleCandidates(locale)) {
        if (localeLoads(candidate + ".UTF-8")) {
            environment["LANG"] = candidate + ".UTF-8";
            return;
        }
    }
    environment["LANG"] = localeLoads("en_US.UTF-8") ? "en_US.UTF-8" : "C.UTF-8";
}

}  // namespace TermMux
