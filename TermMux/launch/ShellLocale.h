// The LANG default of a pane's shell: the first candidate from the user's locale that this
// system can load, else en_US.UTF-8 when it loads, else C.UTF-8 (always present on Debian).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace TermMux {

struct ShellLocale {
    using Environment = std::map<std::string, std::string>;
    std::optional<std::string> language;  // "fr"
    std::optional<std::string> region;    // "CA"
    friend bool operator==(const ShellLocale&, const ShellLocale&) = default;

    // The user's locale as a process with this environment sees it: LC_ALL, else LC_MESSAGES,
    // else LANG, unless the first entry of LANGUAGE says more or differs; none for C and POSIX
    // and for a language the locale data does not know. A region the language is not used in
    // gives way to the language's likely region.
    static ShellLocale ofEnvironment(const Environment& environment);
};

// (a) language_region, (b) language_ and the likely region of the language alone,
// (c) language_LANGUAGE; empty without a language. Duplicates are kept.
std::vector<std::string> shellLocaleCandidates(const ShellLocale& locale);

// Nothing changes when LANG or LC_ALL is present.
void applyShellLocaleDefault(std::map<std::string, std::string>& environment,
                             const ShellLocale& locale);

// Whether the C library can load the locale (newlocale).
bool localeLoads(const std::string& name);

}  // namespace TermMux
