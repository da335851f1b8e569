// The automatic folding policy: its settings in user defaults, the current policy, and the rules.
#include "TermEngine/folds/AutoFoldPolicy.h"

#include <algorithm>
#include <array>

#include "common/Locked.h"
#include "platform/defaults/UserDefaults.h"

namespace TermEngine {
namespace {

// Splits at spaces and tabs only. Runs of them give no empty words, and quotes have no meaning: a
// quoted "a b" is two words.
std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> result;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        if (i > start) result.emplace_back(text.substr(start, i - start));
    }
    return result;
}

bool isWrapper(const std::string& word) {
    static constexpr std::array<std::string_view, 10> kWrappers = {
        "sudo",  "time", "env",     "command", "exec",
        "nohup", "nice", "builtin", "noglob",  "caffeinate"};
    return std::find(kWrappers.begin(), kWrappers.end(), word) != kWrappers.end();
}

// The box stays empty until current() loads the policy or setCurrent() stores one.
OmbryCommon::Locked<std::optional<AutoFoldPolicy>>& currentBox() {
    // Never destroyed: engines fed at exit still read the policy.
    static auto& box = *new OmbryCommon::Locked<std::optional<AutoFoldPolicy>>();
    return box;
}

}  // namespace

// Entries may have several words: "git diff" covers that subcommand and leaves "git status" alone.
const std::vector<std::string>& AutoFoldPolicy::defaultNever() {
    static const std::vector<std::string> entries = {
        "less", "more", "most", "man",  "vi",    "vim",  "nvim",   "nano", "emacs", "micro",
        "hx",   "top",  "htop", "btop", "watch", "tmux", "screen", "ssh",  "mosh",  "git diff"};
    return entries;
}

AutoFoldPolicy::AutoFoldPolicy(bool enabled, Timing timing, std::int64_t minLines,
                               bool foldFailures, std::vector<std::string> never,
                               std::vector<std::string> always)
    : enabled(enabled),
      timing(timing),
      minLines(std::max<std::int64_t>(1, minLines)),
      foldFailures(foldFailures),
      never(std::move(never)),
      always(std::move(always)) {}

// Absent keys take their defaults, and any timing other than "nextCommand" reads as nextPrompt.
// Going through the main constructor raises a stored line count below 1 to 1.
AutoFoldPolicy::AutoFoldPolicy(const OmbryDefaults::UserDefaults& defaults)
    : AutoFoldPolicy(
          defaults.boolean(Key::enabled).value_or(false),
          defaults.string(Key::timing) == "nextCommand" ? Timing::nextCommand : Timing::nextPrompt,
          defaults.integer(Key::minLines).value_or(defaultMinLines),
          defaults.boolean(Key::foldFailures).value_or(false),
          defaults.stringArray(Key::never).value_or(defaultNever()),
          defaults.stringArray(Key::always).value_or(std::vector<std::string>{})) {}

// Writes the settings only; the process-wide policy changes through setCurrent().
void AutoFoldPolicy::save(OmbryDefaults::UserDefaults& defaults) const {
    defaults.set(Key::enabled, enabled);
    defaults.set(Key::timing, std::string(rawValue(timing)));
    defaults.set(Key::minLines, minLines);
    defaults.set(Key::foldFailures, foldFailures);
    defaults.set(Key::never, never);
    defaults.set(Key::always, always);
}

// Unlike loading from the defaults, an unknown value is reported as absent and not read as
// nextPrompt.
std::optional<AutoFoldPolicy::Timing> AutoFoldPolicy::timingFromRaw(std::string_view raw) {
    if (raw == "nextPrompt") return Timing::nextPrompt;
    if (raw == "nextCommand") return Timing::nextCommand;
    return std::nullopt;
}

std::string_view AutoFoldPolicy::rawValue(Timing timing) {
    return timing == Timing::nextCommand ? "nextCommand" : "nextPrompt";
}

AutoFoldPolicy AutoFoldPolicy::current() {
    // Check and load happen under one lock, so concurrent first callers load once. Callers get a
    // copy, which a later setCurrent() does not change.
    return currentBox().withLock([](std::optional<AutoFoldPolicy>& policy) {
        if (!policy) policy.emplace(*OmbryDefaults::UserDefaults::standard());
        return *policy;
    });
}

// Called before the first current(), this means the user defaults are not read for the policy at
// all.
void AutoFoldPolicy::setCurrent(AutoFoldPolicy policy) {
    currentBox().withLock(
        [&](std::optional<AutoFoldPolicy>& current) { current = std::move(policy); });
}

std::vector<std::string> AutoFoldPolicy::parseList(std::string_view text) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    // Without a further separator `end` is the text's size, so `start` passes it and the loop
    // ends, also for empty text.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find_first_of(",\n", start), text.size());
        const std::vector<std::string> pieceWords = words(text.substr(start, end - start));
        if (!pieceWords.empty()) {
            // Joining the words again trims the entry and collapses inner blanks: "git   diff ,
            // less" gives "git diff" and "less".
            std::string entry = pieceWords.front();
            for (std::size_t i = 1; i < pieceWords.size(); ++i) entry += " " + pieceWords[i];
            entries.push_back(std::move(entry));
        }
        start = end + 1;
    }
    return entries;
}

// For example, "sudo -E LANG=C /usr/bin/git diff" gives "git" and "diff". A line of nothing but
// wrappers, options and assignments gives an empty list.
std::vector<std::string> AutoFoldPolicy::commandWords(std::string_view commandLine) {
    std::vector<std::string> all = words(commandLine);
    std::size_t first = 0;
    while (first < all.size()) {
        const std::string& word = all[first];
        // A word starting with '=' has no variable name before the sign, so it is not an
        // assignment.
        const bool assignment = word.find('=') != std::string::npos && !word.starts_with('=');
        if (!(isWrapper(word) || word.starts_with('-') || assignment)) break;
        ++first;
    }
    std::vector<std::string> result(all.begin() + static_cast<std::ptrdiff_t>(first), all.end());
    // Only the program's word is shortened; paths among the arguments stay whole.
    if (!result.empty() && result.front().find('/') != std::string::npos) {
        std::string last;
        std::string_view path = result.front();
        for (std::size_t start = 0; start <= path.size();) {
            const std::size_t end = std::min(path.find('/', start), path.size());
            // Empty components are passed over, so "/opt/tool/" still gives "tool".
            if (end > start) last = path.substr(start, end - start);
            start = end + 1;
        }
        result.front() = last;
    }
    return result;
}

// The first rule that applies decides, so the order of the checks sets both the outcome and the
// reported reason. Without an outcome, the alternate screen and failure rules do not apply.
AutoFoldPolicy::Decision AutoFoldPolicy::decide(std::string_view command, std::int64_t lines,
                                                const std::optional<CommandOutcome>& outcome,
                                                bool scrolledBack) const {
    if (!enabled) return Decision::keep(Reason::disabled);
    if (lines < 1) return Decision::keep(Reason::empty);
    if (outcome && outcome->usedAlternateScreen) return Decision::keep(Reason::alternateScreen);
    const std::vector<std::string> commandWordList = commandWords(command);
    auto matches = [&](const std::vector<std::string>& entries) {
        return std::any_of(entries.begin(), entries.end(), [&](const std::string& entry) {
            const std::vector<std::string> entryWords = words(entry);
            // An entry matches when its words begin the command's words: "git diff" matches "git
            // diff --stat" but not "git" alone. Blank entries are ruled out, as they would match
            // every command.
            return !entryWords.empty() && entryWords.size() <= commandWordList.size() &&
                   std::equal(entryWords.begin(), entryWords.end(), commandWordList.begin());
        });
    };
    // Checked before `always`, so a command on both lists stays unfolded.
    if (matches(never)) return Decision::keep(Reason::neverList);
    if (outcome && outcome->failed() && !foldFailures) return Decision::keep(Reason::failed);
    if (scrolledBack) return Decision::keep(Reason::scrolledBack);
    // Skips the length rule only: with minLines 200 a listed command folds after 3 lines, but the
    // checks above still hold it back.
    if (matches(always)) return Decision::folding();
    // The limit is inclusive: at 200, an output of 200 lines folds and one of 199 stays.
    return lines >= minLines ? Decision::folding() : Decision::keep(Reason::shortOutput);
}

}  // namespace TermEngine
