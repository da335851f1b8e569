// Detection and checks of the QA profile, its shell environment and its working-folder rule.
#include "app/profile/AppValidationProfile.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <mutex>
#include <nlohmann/json.hpp>

#include "app/profile/PrivatePath.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

#ifndef OMBRY_BUNDLE_IDENTIFIER
// Used only when the build does not define the identifier itself.
#define OMBRY_BUNDLE_IDENTIFIER "com.vareklab.ombry"
#endif

namespace Ombry {
namespace {

// The canonical 36-character UUID text (hex digits of either case), upper-cased; else none.
std::optional<std::string> canonicalUUID(std::string_view text) {
    // The length is checked first, so the hyphen positions below always exist. They split the text
    // into groups of 8, 4, 4, 4 and 12.
    if (text.size() != 36) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        // Upper-casing lets resolve compare two identifiers as plain strings, whatever case each
        // was written in.
        out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return out;
}

// Being noreturn, it can end a function that returns a value, and code after a failed check is
// never reached.
[[noreturn]] void refuse() {
    throw AppValidationProfile::Failure();
}

// Works on the text alone, without touching the disk: "/a/./b/../c/" becomes "/a/c". The root "/"
// keeps its slash.
std::filesystem::path standardized(const std::string& path) {
    auto normal = std::filesystem::path(path).lexically_normal();
    std::string text = normal.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// Follows symbolic links in the part of the path that exists and normalizes the rest. If that
// fails, the path is used unresolved.
std::string resolvedPath(const std::filesystem::path& path) {
    std::error_code error;
    auto resolved = std::filesystem::weakly_canonical(path, error);
    return standardized((error ? path : resolved).string()).string();
}

}  // namespace

const char* AppValidationProfile::Failure::what() const noexcept {
    return "Invalid isolated QA profile. Use a matching validation bundle, launch flag and owned "
           "private fixture directory. Ombry stopped before opening ordinary app data.";
}

// Has three results: none for an ordinary run, a profile when every sign agrees, and a thrown
// Failure for anything between. A lone flag, variable or validation bundle is refused, so a
// half-set-up QA run never falls back to ordinary data.
std::optional<AppValidationProfile> AppValidationProfile::resolve(
    const Environment& environment, const std::optional<std::string>& bundleIdentifier,
    const std::vector<std::string>& arguments) {
    // Counted rather than searched for, because a repeated flag is refused below.
    const auto argumentCount =
        std::count(arguments.begin(), arguments.end(), std::string(argument));
    const auto variable = environment.find(rootVariable);
    const bool hasVariable = variable != environment.end();

    if (!bundleIdentifier) {
        // Without an identifier no profile can match, so only a run with neither flag nor variable
        // is ordinary.
        if (argumentCount == 0 && !hasVariable) return std::nullopt;
        refuse();
    }
    const std::string prefix = bundlePrefix;
    const bool validationBundle = bundleIdentifier->compare(0, prefix.size(), prefix) == 0;
    if (argumentCount == 0) {
        if (!hasVariable && !validationBundle) return std::nullopt;
        refuse();
    }
    if (argumentCount != 1 || !validationBundle) refuse();

    // The whole rest of the identifier must be the UUID; extra text after it fails the length
    // check.
    auto uuid = canonicalUUID(std::string_view(*bundleIdentifier).substr(prefix.size()));
    if (!uuid) refuse();
    // The path must be absolute, so the root does not depend on the folder the program was started
    // in.
    if (!hasVariable || variable->second.empty() || variable->second.front() != '/' ||
        variable->second.find('\0') != std::string::npos)
        refuse();

    AppValidationProfile profile;
    profile.id = *uuid;
    profile.root = standardized(variable->second);
    if (!PrivatePath::isPrivateFolder(profile.root)) refuse();

    auto marker = PrivatePath::readPrivateFile(profile.root / "profile.json", markerLimit);
    if (!marker) refuse();
    // With exceptions off, malformed text yields a discarded value, which is not an object and is
    // refused. A thrown parse error would pass by the handler in current(), which catches only
    // Failure.
    auto json = nlohmann::json::parse(marker->begin(), marker->end(), nullptr, false);
    if (!json.is_object()) refuse();
    auto version = json.find("version");
    auto markerID = json.find("id");
    // The type is tested before the value, so 1.0 or "1" is refused.
    if (version == json.end() || !version->is_number_integer() || *version != 1) refuse();
    if (markerID == json.end() || !markerID->is_string()) refuse();
    auto markerUUID = canonicalUUID(markerID->get<std::string>());
    // Ties the folder to this bundle: a root prepared for another identifier is refused.
    if (!markerUUID || *markerUUID != profile.id) refuse();

    auto key = PrivatePath::readPrivateFile(profile.root / "fixture-key.bin", fixtureKeyBytes);
    // A key file shorter than the fixed size is refused too, not padded.
    if (!key || key->size() != fixtureKeyBytes) refuse();
    profile.fixtureKey = std::make_shared<const OmbryCrypto::SymmetricKey>(
        std::span<const std::uint8_t>(key->data(), key->size()));
    std::fill(key->begin(), key->end(), 0);

    profile.home = profile.root / "home";
    profile.configurationRoot = profile.root / "config";
    profile.support = profile.root / "support";
    profile.runtime = profile.root / "runtime";
    // These folders must already exist; a missing one is refused, not created.
    for (const auto* folder :
         {&profile.home, &profile.configurationRoot, &profile.support, &profile.runtime})
        if (!PrivatePath::isPrivateFolder(*folder)) refuse();
    return profile;
}

// Resolved once, at the first call, and kept for the process. A Failure is stored as a value, so
// each caller sees the same refusal. Any other exception would leave the static unset, and the
// next call would try again.
const AppValidationProfile::Outcome& AppValidationProfile::current() {
    static const Outcome outcome = []() -> Outcome {
        try {
            auto profile = resolve(processEnvironment(), bundleIdentifier(), processArguments());
            if (profile) return std::move(*profile);
            return std::monostate{};
        } catch (const Failure& failure) {
            return failure;
        }
    }();
    return outcome;
}

// Null means either an ordinary run or a refused profile; a caller that must tell them apart has
// to look at current().
const AppValidationProfile* AppValidationProfile::active() {
    return std::get_if<AppValidationProfile>(&current());
}

// Built from fixed values and the profile's folders, with nothing taken from the process
// environment. HOME and ZDOTDIR both name the profile's home, so zsh looks there for the user's
// startup files.
AppValidationProfile::Environment AppValidationProfile::shellEnvironment() const {
    return {
        {"HOME", home.string()},
        {"ZDOTDIR", home.string()},
        {"XDG_CONFIG_HOME", configurationRoot.string()},
        {"XDG_DATA_HOME", support.string()},
        {"TMPDIR", runtime.string()},
        {"PATH", "/usr/bin:/bin:/usr/sbin:/sbin"},
        {"SHELL", "/bin/zsh"},
        {"USER", "ombry-qa"},
        {"LOGNAME", "ombry-qa"},
        {"LANG", "en_US.UTF-8"},
        {"HISTFILE", (home / ".zsh_history").string()},
    };
}

std::string AppValidationProfile::workingDirectory(const std::optional<std::string>& path) const {
    // Without a path, the profile's home is used. Both sides are resolved, so a link inside the
    // root that leads out of it is judged by its target.
    const std::string candidate = resolvedPath(path ? std::filesystem::path(*path) : home);
    const std::string rootPath = resolvedPath(root);
    // The added slash keeps siblings out: with the root "/qa/one", "/qa/one/x" passes and
    // "/qa/one2" is refused.
    if (candidate == rootPath || candidate.starts_with(rootPath + "/")) return candidate;
    refuse();
}

const std::string& bundleIdentifier() {
    // Destroyed with the program's statics; the history feed, whose threads read it, stops
    // before (the feed copies it when it is made, after this).
    static const std::string identifier(OMBRY_BUNDLE_IDENTIFIER);
    return identifier;
}

AppValidationProfile::Environment processEnvironment() {
    AppValidationProfile::Environment out;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        // Splits at the first equals sign only, so "A=b=c" gives the name A and the value "b=c".
        // Entries without one are skipped.
        auto equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        out.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    return out;
}

std::vector<std::string> processArguments() {
    // Linux ends each argument here with a zero byte, and the program's name comes first. If the
    // file cannot be opened, the list is empty and resolve counts no flag.
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < all.size()) {
        auto end = all.find('\0', start);
        // Takes a last piece that has no closing zero byte. Empty arguments are kept: "a", zero,
        // zero, "b", zero gives "a", "" and "b".
        if (end == std::string::npos) end = all.size();
        out.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

}  // namespace Ombry
