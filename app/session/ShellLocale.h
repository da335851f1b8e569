// The LANG default of a pane's shell: the first candidate from the user's locale that this
// system can load, else en_US.UTF-8 when it loads, else C.UTF-8 (always present on Debian).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Ombry {

struct ShellLocale {
    std::optional<std::string> language;  // "fr"
    std::optional<std::string> region;    // "CA"
    // The user's locale as the system reports it.
    static ShellLocale current();
};

// (a) language_region, (b) language_ and the likely region of the language alone,
// (c) language_LANGUAGE; empty without a language. Duplicates are kept.
std::vector<std::string> shellLocaleCandidates(const ShellLocale& locale);

// Nothing changes when LANG or LC_ALL is present.
void applyShellLocaleDefault(std::map<std::string, std::string>& environment,
                             const ShellLocale& locale);

// Whether the C library can load the locale (newlocale).
bool localeLoads(const std::string& name);

}  // namespace Ombry
