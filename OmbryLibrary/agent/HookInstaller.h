// The hooks through which two coding agents report their activity to the `ombry` command-line
// tool: one entry per hook event in Claude Code's JSON settings, a top-level notify line in
// Codex's TOML configuration. Judges whether a settings text carries the entries, plans an
// installation or removal as before text, after text and line difference for the user to review,
// and applies a reviewed plan: refused when the file changed since the review or is no plain
// settings file, the old file backed up privately, the new text written atomically.
//
// Invariants: every entry written contains `marker`, and only entries containing it are ever
// removed; an after text is offered only once an independent reader accepts it (nlohmann for
// JSON, toml++ for TOML); a symbolic link at the settings path is written through to its
// target, never replaced, and its backups stay beside the link. Holds no state; any thread.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/CaseFailure.h"

namespace OmbryLibrary {

enum class HookInstallerFailureCase {
    conflict,
    invalidJSON,
    changedSinceReview,
    invalidTOML,
    unsafeFile,
};

class HookInstaller final {
  public:
    static constexpr std::string_view marker = "ombry hook";
    static constexpr std::string_view claudeCommand =
        "command -v ombry >/dev/null 2>&1 && ombry hook claude || true";
    static constexpr std::array<std::string_view, 6> claudeEvents = {
        "SessionStart", "UserPromptSubmit", "PermissionRequest", "Notification",
        "Stop",         "SessionEnd"};
    static constexpr int permissionRequestTimeout = 120;
    static constexpr std::string_view codexNotifyLine =
        R"(notify = ["sh", "-c", "command -v ombry >/dev/null 2>&1 && ombry hook codex \"$1\" || true", "ombry-notify"])";
    static constexpr std::string_view codexCommentPrefix = "# Added by Ombry";
    static constexpr std::string_view codexComment =
        "# Added by Ombry (agent status in Ombry panes). Remove this line to undo.";
    static constexpr std::string_view conflictPrefix =
        "Codex already runs its own notify program: ";
    static constexpr std::string_view unreadableReason = "not valid JSON";
    // A settings file larger than this is reported, never read or written.
    static constexpr std::size_t maximumSettingsBytes = 4 * 1024 * 1024;
    // Backups made in one second: the time-stamped name, then "-2" up to "-100".
    static constexpr int maximumBackupsPerSecond = 100;
    // Backups kept of one settings file: the oldest (the person's own file before Ombry first
    // changed it) and the newest others.
    static constexpr std::size_t keptBackupsPerFile = 5;

    enum class Target { claudeCode, codex };
    static constexpr std::array allTargets = {Target::claudeCode, Target::codex};

    struct Status {
        enum class Case { partial, conflict, unreadable, notInstalled, installed };
        Case statusCase = Case::notInstalled;
        std::vector<std::string> missingEvents;  // partial: in the order of claudeEvents
        std::string text;                        // conflict: the message; unreadable: the reason

        static Status partial(std::vector<std::string> missing) {
            return {Case::partial, std::move(missing), {}};
        }
        static Status conflict(std::string message) {
            return {Case::conflict, {}, std::move(message)};
        }
        static Status unreadable(std::string reason) {
            return {Case::unreadable, {}, std::move(reason)};
        }
        static Status notInstalled() { return {Case::notInstalled, {}, {}}; }
        static Status installed() { return {Case::installed, {}, {}}; }
        friend bool operator==(const Status&, const Status&) = default;
    };

    struct Plan {
        Target target = Target::claudeCode;
        std::string before;  // the text the plan was made from; empty when there was none
        std::string after;
        std::string diff;
        friend bool operator==(const Plan&, const Plan&) = default;
    };

    // conflict carries its message; unsafeFile the reason the file was left alone.
    class Failure final : public OmbryCommon::CaseFailure<HookInstallerFailureCase, std::string> {
      public:
        static Failure conflict(std::string message) {
            return Failure(Case::conflict, std::move(message));
        }
        static Failure invalidJSON() { return Failure(Case::invalidJSON, {}); }
        static Failure changedSinceReview() { return Failure(Case::changedSinceReview, {}); }
        static Failure invalidTOML() { return Failure(Case::invalidTOML, {}); }
        static Failure unsafeFile(std::string reason) {
            return Failure(Case::unsafeFile, std::move(reason));
        }
        const char* what() const noexcept override { return description_.c_str(); }

      private:
        Failure(Case failureCase, std::string payload);
        std::string description_;
    };

    static std::string_view rawValue(Target target);
    static std::optional<Target> targetWithRawValue(std::string_view raw);
    static std::string_view displayName(Target target);
    // The settings file under the home folder: ".claude/settings.json", ".codex/config.toml".
    static std::filesystem::path settingsURL(Target target);
    static std::filesystem::path settingsURL(Target target, const std::filesystem::path& home);

    // The settings text to plan from: none when no file is there. Throws unsafeFile for a file
    // that is not a regular file (a FIFO, a folder), is larger than maximumSettingsBytes or is
    // not UTF-8; std::system_error when it cannot be read.
    static std::optional<std::string> readSettings(const std::filesystem::path& file);

    static Status status(Target target, const std::optional<std::string>& text);
    // Throws conflict, invalidJSON or invalidTOML.
    static Plan planInstall(Target target, const std::optional<std::string>& text);
    // Throws invalidJSON or invalidTOML.
    static Plan planRemoval(Target target, const std::optional<std::string>& text);
    // Writes a reviewed plan; returns the backup made of the old file, none when there was no
    // file or nothing to change. The backup sits beside the path given (a link's backup beside
    // the link, not its target), mode 0600; an earlier backup is never replaced, and once the
    // file has more than keptBackupsPerFile the oldest and the newest are kept. Throws
    // changedSinceReview or unsafeFile (nothing written), or std::system_error for a folder,
    // backup or write that failed.
    static std::optional<std::filesystem::path> apply(const Plan& plan,
                                                      const std::filesystem::path& file,
                                                      std::chrono::system_clock::time_point now);

    static std::string diff(std::string_view before, std::string_view after);
    // The first top-level notify assignment (trimmed) before any table header, or none.
    static std::optional<std::string> topLevelNotifyLine(std::string_view text);
    // Pretty-printed, keys sorted, "/" unescaped, ill-formed UTF-8 replaced, one final line feed.
    static std::string settingsJSON(const nlohmann::json& object);
    // The two lines put at the top of a Codex configuration.
    static std::string codexAddition();
};

}  // namespace OmbryLibrary
