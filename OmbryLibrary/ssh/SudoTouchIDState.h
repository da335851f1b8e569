// Whether sudo accepts the fingerprint sensor through the local PAM file of sudo, and the one
// shell command that would turn it on. The application only reads the files named here and
// prepares the command text: it never runs sudo and never writes the file.
//
// Invariants: an unreadable file reads as missing and an unrecognised one as disabled; nothing
// here fails. On this system the sensor module does not exist, so the feature is not available
// and the settings offer no command.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace OmbryLibrary {

struct SudoTouchIDState {
    struct Status {
        enum class Kind { enabled, disabled, missing };
        Kind kind = Kind::missing;
        bool reattach = false;  // enabled only: a line also loads the reattach module

        static Status enabled(bool reattach) { return {Kind::enabled, reattach}; }
        static Status disabled() { return {Kind::disabled, false}; }
        static Status missing() { return {Kind::missing, false}; }
        friend bool operator==(const Status&, const Status&) = default;
    };

    using FileExists = std::function<bool(const std::string& path)>;
    // The whole file as UTF-8 text, or nothing on any error.
    using Contents = std::function<std::optional<std::string>(const std::string& path)>;

    static constexpr const char* sudoLocalPath = "/etc/pam.d/sudo_local";
    static constexpr const char* templatePath = "/etc/pam.d/sudo_local.template";
    static constexpr std::array<const char*, 2> reattachModulePaths = {
        "/opt/homebrew/lib/pam/pam_reattach.so", "/usr/local/lib/pam/pam_reattach.so"};
    // The fingerprint module of sudo's PAM file exists only where the system ships it.
    static constexpr bool isAvailable = false;

    Status status;
    bool templateExists = false;
    bool reattachInstalled = false;

    static SudoTouchIDState current(const FileExists& fileExists, const Contents& contents);
    // With the file system's own tests: pathExists and readUTF8.
    static SudoTouchIDState current();
    static bool pathExists(const std::string& path);
    // The whole file, or nothing on any error (missing, no permission, not valid UTF-8).
    static std::optional<std::string> readUTF8(const std::string& path);
    // The status a file text gives (never missing).
    static Status statusOf(std::string_view parsing);

    // The whole file text that turns the sensor on for this state, ending with a line feed. The
    // reattach line names the first module path that exists now (moduleExists: the file system).
    std::string sudoLocalContents(const FileExists& moduleExists = pathExists) const;
    // printf of that text piped to sudo tee; typed for the user, never run here.
    std::string enableCommand(const FileExists& moduleExists = pathExists) const;

    friend bool operator==(const SudoTouchIDState&, const SudoTouchIDState&) = default;
};

}  // namespace OmbryLibrary
