/*
 * Gathers findings about the tool's surroundings into a list of checks in a fixed order, and
 * converts that list to JSON and back. The collecting method calls one helper for each of the
 * larger checks; a helper returns a finished check for an ordinary failure, so one bad finding
 * does not stop the rest. The keychain decision and the keyring cause come from the caller and are
 * shared by the keychain and session daemon checks, which must both see the same values to agree.
 * An absent keychain decision or installation makes its own check NOT RUN instead of a warning.
 */
#include "OmbryLibrary/config/DoctorReport.h"

#include <sys/stat.h>
#include <unistd.h>

#include "OmbryLibrary/config/ConfigurationError.h"
#include "OmbryLibrary/config/ConfigurationFile.h"

namespace OmbryLibrary {

namespace {

namespace Policy = VarekSecurity::KeychainGroupPolicy;
using Check = DoctorReport::Check;

constexpr const char* pass = "PASS";
constexpr const char* warn = "WARN";
constexpr const char* notRun = "NOT RUN";

// stat follows links, so a link to a regular executable passes. The regular-file test is needed
// because a directory usually has its execute bit set and would satisfy access alone.
bool isExecutableFile(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool isReadableFile(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

// Examined without following a link: a link counts as missing.
bool isDaemonProgram(const std::filesystem::path& path) {
    // lstat describes the link itself, whose mode is not that of a regular file, so the S_ISREG
    // test turns it down even when its target is a proper program.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Loads the file only to see whether that throws; the loaded settings are dropped. The error's own
// text is not copied into the report, which keeps to fixed sentences.
Check configurationCheck(const std::filesystem::path& url) {
    try {
        ConfigurationFile(url).load();
        return {"configuration", pass, "Registered settings validate. Unknown settings are retained."};
    } catch (const ConfigurationError& error) {
        if (error.failureCase() == ConfigurationError::Case::tooLarge)
            return {"configuration", warn, "The configuration exceeds its size limit."};
        if (error.failureCase() == ConfigurationError::Case::unsupportedVersion)
            return {"configuration", warn, "The configuration requires a newer Ombry version."};
    } catch (const std::exception&) {
    }
    // Reached by the remaining configuration errors and by other standard exceptions, such as one
    // from the TOML reader.
    return {"configuration", warn, "The configuration could not be read or validated. Open Ombry Settings for details."};
}

std::string environmentName(Policy::Environment environment) {
    return environment == Policy::Environment::production ? "production" : "development";
}

// The decision in words, without the access group.
std::string describe(const Policy::Resolution& resolution) {
    if (const auto* keychain = std::get_if<Policy::Keychain>(&resolution))
        return "Keys in the Secret Service, in the " + environmentName(keychain->environment) +
               " build's collection.";
    // The resolution is either a keychain or a reason for memory-only storage. With the keychain
    // ruled out above, this get cannot meet the wrong alternative.
    const auto& reason = std::get<Policy::MemoryOnlyReason>(resolution);
    switch (reason.reasonCase) {
        case Policy::MemoryOnlyCase::missingEntitlement:
            return "Memory-only storage: the build is not given its Secret Service collection.";
        case Policy::MemoryOnlyCase::foreignGroupGranted:
            return "Memory-only storage: the build is given a Secret Service collection that is not its own.";
        case Policy::MemoryOnlyCase::unconfigured:
            return "Memory-only storage: the build declares no keyring configuration.";
        case Policy::MemoryOnlyCase::mismatchedConfiguration:
            return "Memory-only storage: the build's keyring configuration is inconsistent.";
    }
    return "Memory-only storage.";
}

// NOT RUN without a decision, WARN for memory-only storage, PASS for a keychain. PASS speaks of
// the decision alone: no key is read here, and the group is not compared as the session daemon
// check does.
Check keychainCheck(const std::optional<Policy::Resolution>& keychain,
                    const std::optional<DoctorReport::KeyringCause>& cause) {
    if (!keychain)
        return {"keychain", notRun,
                "Not run from inside Ombry. Key access requires the installed app. Open Library > History & "
                "Privacy for its live status."};
    // The keyring cause replaces the general description for a missing entitlement only. The other
    // reasons lie in how the build is configured, which advice about the keyring would not help.
    if (const auto* reason = std::get_if<Policy::MemoryOnlyReason>(&*keychain)) {
        // Not given its collection: the keyring's own state says why, and what to do.
        if (reason->reasonCase == Policy::MemoryOnlyCase::missingEntitlement && cause)
            return {"keychain", warn, "Memory-only storage. " + DoctorReport::keyringAdvice(*cause)};
        return {"keychain", warn, describe(*keychain)};
    }
    return {"keychain", pass,
            describe(*keychain) + " Key access itself is checked in the running app (Library > History & Privacy)."};
}

// The tests run from the outside in and the first failure decides the result: the tool's folder,
// the declared protocol, the daemon program, then the access group. A missing daemon is therefore
// reported even when the group is wrong too.
Check daemonCheck(const std::optional<Policy::Resolution>& keychain,
                  const std::optional<DoctorReport::Installation>& installation,
                  const std::optional<DoctorReport::KeyringCause>& cause) {
    const auto warning = [](const char* detail) { return Check{"session_daemon", warn, detail}; };
    if (!installation)
        return {"session_daemon", notRun,
                "Run the installed ombry tool to inspect the session daemon installed with it."};
    // With an error code the test does not throw: a folder that is missing or cannot be examined
    // simply gives false.
    std::error_code error;
    if (!std::filesystem::is_directory(installation->programFolder, error))
        return warning("Could not read the folder of the ombry tool.");
    const auto& version = installation->protocolVersion;
    if (version.is_null()) return warning("This build declares no session daemon protocol.");
    // The type is tested first because get would throw on a string. A declared "1" or 1.0 is
    // refused like a 2; only the integer 1 goes on.
    if (!version.is_number_integer() || version.get<std::int64_t>() != 1)
        return warning("This build declares an unsupported session daemon protocol.");
    const auto& folder = installation->programFolder;
    // The first candidate that qualifies wins, so a daemon beside the tool hides one in libexec.
    // For /usr/bin the second place is /usr/libexec/ombry. The folder must come without a trailing
    // slash, since parent_path of /usr/bin/ is /usr/bin and not /usr.
    std::optional<std::filesystem::path> daemon;
    for (const auto& candidate : {folder / DoctorReport::daemonProgram,
                                  folder.parent_path() / "libexec" / "ombry" / DoctorReport::daemonProgram})
        if (!daemon && isDaemonProgram(candidate)) daemon = candidate;
    if (!daemon)
        return warning("The session daemon ombry-sessiond is missing beside the tool and in libexec/ombry, or is "
                       "not a regular executable.");
    const char* noGroup =
        "The protocol-1 session daemon is present. Persistent terminals keep their reattachment tickets in the "
        "build's Secret Service collection, which this build is not given.";
    // Null both when no decision was passed in and when it is memory-only; the two cases then
    // share one warning.
    const auto* granted = keychain ? std::get_if<Policy::Keychain>(&*keychain) : nullptr;
    // Having a keychain is not enough: its group must be the one expected for its own environment.
    // A keychain with another group passes the keychain check but warns here.
    if (!granted || granted->group != Policy::expectedAccessGroup(granted->environment)) {
        if (cause) return {"session_daemon", warn, std::string(noGroup) + " " + DoctorReport::keyringAdvice(*cause)};
        return warning(noGroup);
    }
    return {"session_daemon", pass,
            "The session daemon " + daemon->string() +
                " is a regular executable of protocol 1, and the reattachment tickets go in the build's own "
                "Secret Service collection."};
}

}  // namespace

DoctorReport DoctorReport::collect(const std::map<std::string, std::string>& environment,
                                   const std::filesystem::path& configurationURL,
                                   const std::optional<Policy::Resolution>& keychain,
                                   const std::optional<Installation>& installation, const DoctorSystemPaths& system,
                                   std::optional<KeyringCause> keyringCause) {
    // Presence is all that counts, so a variable set to an empty string passes. This also keeps
    // values out of the report.
    const auto has = [&](const char* name) { return environment.contains(name); };
    const auto status = [](bool passed) { return passed ? pass : warn; };
    DoctorReport report;
    report.checks.push_back({"ssh", status(isExecutableFile(system.ssh)),
                             "System SSH client availability; no connection attempted."});
    report.checks.push_back(
        {"locale", status(has("LANG") || has("LC_ALL")), "Locale variable presence; its value is omitted."});
    const auto term = environment.find("TERM");
    report.checks.push_back({"terminal", status(term != environment.end() && term->second == "xterm-256color"),
                             "Expected compatibility TERM is xterm-256color; remote terminfo is not tested."});
    // One readable entry among the listed paths is enough; an empty list gives a warning.
    bool terminfo = false;
    for (const auto& path : system.terminfo) terminfo = terminfo || isReadableFile(path);
    report.checks.push_back({"terminfo", status(terminfo),
                             "Readability of the system xterm-256color entry. Custom and remote databases are not "
                             "inspected."});
    report.checks.push_back({"editor_environment", status(has("OMBRY_SOCKET") && has("OMBRY_TOKEN")),
                             "Ombry editor environment presence; socket liveness and token are not inspected."});
    report.checks.push_back(configurationCheck(configurationURL));
    report.checks.push_back(keychainCheck(keychain, keyringCause));
    report.checks.push_back(daemonCheck(keychain, installation, keyringCause));
    // Has no input that could change it: the status is NOT RUN in every report.
    report.checks.push_back({"secure_input", notRun,
                             "Secure Keyboard Entry must be checked in the running app; no other application's state "
                             "was inspected."});
    return report;
}

// Each named cause returns its own text. The empty string at the end is left for a value outside
// the enumeration.
std::string DoctorReport::keyringAdvice(KeyringCause cause) {
    switch (cause) {
        case KeyringCause::none:
            return "The keyring answers now. Start Ombry again to use it.";
        case KeyringCause::noSessionBus:
            return "No session bus was found (DBUS_SESSION_BUS_ADDRESS is not set or leads to none). Start "
                   "Ombry in a desktop session, or under dbus-run-session.";
        case KeyringCause::noProvider:
            return "No Secret Service provider runs on the session bus. Install one (gnome-keyring, or KeePassXC "
                   "with its Secret Service integration) and start it.";
        case KeyringCause::noDefaultKeyring:
            return "The Secret Service has no default keyring. Create one in the keyring manager (Seahorse) and "
                   "make it the default.";
        case KeyringCause::locked:
            return "The keyring is locked. Unlock it (log in again, or open the keyring manager) and start Ombry "
                   "again.";
        case KeyringCause::unanswered:
            return "The session bus or the Secret Service did not answer in time. Check that the keyring daemon "
                   "is running and responding.";
    }
    return {};
}

// The ordered JSON type keeps the order of insertion, while the plain type would sort the keys and
// put checks before version. dump throws when a string is not valid UTF-8.
std::string DoctorReport::json() const {
    nlohmann::ordered_json object;
    object["version"] = version;
    object["checks"] = nlohmann::ordered_json::array();
    for (const auto& check : checks)
        object["checks"].push_back({{"name", check.name}, {"status", check.status}, {"detail", check.detail}});
    return object.dump();
}

// The version must be present and convertible to a number, but its value is neither compared nor
// kept: the report read here is written out again with this build's version. Keys that are not
// asked for are ignored.
DoctorReport DoctorReport::fromJSON(std::string_view text) {
    const auto object = nlohmann::json::parse(text);
    (void)object.at("version").get<int>();
    DoctorReport report;
    for (const auto& entry : object.at("checks"))
        report.checks.push_back({entry.at("name").get<std::string>(), entry.at("status").get<std::string>(),
                                 entry.at("detail").get<std::string>()});
    return report;
}

}  // namespace OmbryLibrary
