#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TermEngine/tracking/CommandOutcome.h"

namespace OmbryDefaults {
class UserDefaults;
}

namespace TermEngine {

// The user's settings for folding long command output automatically, their user-defaults keys,
// the process-wide current policy, and the decision for one finished command.
struct AutoFoldPolicy {
    enum class Timing { nextPrompt, nextCommand };
    // Why an output stays unfolded.
    enum class Reason {
        disabled,
        empty,
        alternateScreen,
        neverList,
        failed,
        scrolledBack,
        shortOutput
    };

    struct Decision {
        bool fold = false;
        Reason reason = Reason::disabled;  // meaningful only when kept

        static Decision keep(Reason why) { return {false, why}; }
        static Decision folding() { return {true, Reason::disabled}; }
        friend bool operator==(const Decision& a, const Decision& b) {
            return a.fold == b.fold && (a.fold || a.reason == b.reason);
        }
    };

    // User-defaults keys.
    struct Key {
        static constexpr const char* enabled = "autoFold.enabled";
        static constexpr const char* timing = "autoFold.timing";
        static constexpr const char* minLines = "autoFold.minLines";
        static constexpr const char* foldFailures = "autoFold.foldFailures";
        static constexpr const char* never = "autoFold.never";
        static constexpr const char* always = "autoFold.always";
    };

    static constexpr std::int64_t defaultMinLines = 200;
    static const std::vector<std::string>& defaultNever();

    bool enabled = false;
    Timing timing = Timing::nextPrompt;
    std::int64_t minLines = defaultMinLines;
    bool foldFailures = false;
    std::vector<std::string> never;
    std::vector<std::string> always;

    // minLines below 1 is raised to 1.
    AutoFoldPolicy(bool enabled, Timing timing, std::int64_t minLines, bool foldFailures,
                   std::vector<std::string> never, std::vector<std::string> always);
    explicit AutoFoldPolicy(const OmbryDefaults::UserDefaults& defaults);
    void save(OmbryDefaults::UserDefaults& defaults) const;

    static std::optional<Timing> timingFromRaw(std::string_view raw);
    static std::string_view rawValue(Timing timing);

    // The process-wide policy, loaded from the standard user defaults on first use.
    static AutoFoldPolicy current();
    static void setCurrent(AutoFoldPolicy policy);

    // The entries a user typed for `never` or `always` (comma or line separated).
    static std::vector<std::string> parseList(std::string_view text);
    // The words of a command line that name the program: wrappers, options and environment
    // assignments before it are stripped, and a path is shortened to its last component.
    static std::vector<std::string> commandWords(std::string_view commandLine);

    Decision decide(std::string_view command, std::int64_t lines,
                    const std::optional<CommandOutcome>& outcome, bool scrolledBack) const;

    friend bool operator==(const AutoFoldPolicy&, const AutoFoldPolicy&) = default;
};

}  // namespace TermEngine
