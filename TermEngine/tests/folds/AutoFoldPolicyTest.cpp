/*
 * Checks the policy that decides whether a command's output is folded, from its stored settings to
 * the final decision. Settings are read from a defaults file with a fallback for each missing or
 * unusable value, and save writes them back. To decide, the command line is reduced to its
 * meaningful words, which are matched against the never and always lists. The rules have a fixed
 * order, so many expectations break two rules at once to show which one wins.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "TermEngine/folds/AutoFoldPolicy.h"
#include "platform/defaults/UserDefaults.h"

using TermEngine::AutoFoldPolicy;
using TermEngine::CommandOutcome;
using Decision = AutoFoldPolicy::Decision;
using Reason = AutoFoldPolicy::Reason;

namespace {

// A fresh temporary directory that lasts as long as the object. Declare it before anything that
// uses files in it, so that it is destroyed last.
struct Folder {
    std::filesystem::path path;
    Folder() {
        // mkdtemp replaces the X characters in place, so it needs a writable buffer and cannot
        // take a literal.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ombry-policy-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~Folder() {
        // The overload with an error code does not throw on a failed removal, which matters in a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// An enabled policy with nextPrompt timing; by default it has the built-in never list, no always
// list, keeps failures open and folds from 200 lines.
AutoFoldPolicy policy(std::vector<std::string> never = AutoFoldPolicy::defaultNever(),
                      std::vector<std::string> always = {}, bool foldFailures = false,
                      std::int64_t minLines = 200) {
    return AutoFoldPolicy(true, AutoFoldPolicy::Timing::nextPrompt, minLines, foldFailures,
                          std::move(never), std::move(always));
}

TEST(AutoFoldPolicy, ReadsUserDefaultsWithFallbacks) {
    Folder folder;
    OmbryDefaults::UserDefaults defaults(folder.path / "defaults.json");
    AutoFoldPolicy empty(defaults);
    EXPECT_FALSE(empty.enabled);
    EXPECT_EQ(empty.minLines, 200);
    EXPECT_EQ(empty.never, AutoFoldPolicy::defaultNever());
    EXPECT_TRUE(empty.always.empty());
    EXPECT_EQ(empty.timing, AutoFoldPolicy::Timing::nextPrompt);

    // A stored number below 1 is raised to 1: both 0 and -5 give 1, while 80 is taken as it is.
    for (const auto& [stored, expected] :
         {std::pair<std::int64_t, std::int64_t>{0, 1}, {-5, 1}, {80, 80}}) {
        defaults.set(AutoFoldPolicy::Key::minLines, stored);
        EXPECT_EQ(AutoFoldPolicy(defaults).minLines, expected);
    }
    // A value of the wrong type is not converted: the string "80" falls back to 200.
    defaults.set(AutoFoldPolicy::Key::minLines, std::string("80"));
    EXPECT_EQ(AutoFoldPolicy(defaults).minLines, 200);
    // Names are matched by exact case, so the capital N makes this unknown and the fallback
    // applies.
    defaults.set(AutoFoldPolicy::Key::timing, std::string("NextCommand"));
    EXPECT_EQ(AutoFoldPolicy(defaults).timing, AutoFoldPolicy::Timing::nextPrompt);

    const AutoFoldPolicy saved(true, AutoFoldPolicy::Timing::nextCommand, 42, true, {"less"},
                               {"make"});
    // Replaces the unusable values stored above. The next line reads through a second UserDefaults
    // object, so save must already have reached the file.
    saved.save(defaults);
    EXPECT_EQ(AutoFoldPolicy(OmbryDefaults::UserDefaults(folder.path / "defaults.json")), saved);
}

TEST(AutoFoldPolicy, CommandWordsStripWrappersOptionsAndAssignments) {
    // The wrapper, its option and the assignment are dropped, and the program's path is cut to its
    // last part.
    EXPECT_EQ(AutoFoldPolicy::commandWords("sudo -E FOO=1 /usr/bin/vim notes.txt"),
              (std::vector<std::string>{"vim", "notes.txt"}));
    EXPECT_EQ(AutoFoldPolicy::commandWords("env LESS=-R git diff HEAD"),
              (std::vector<std::string>{"git", "diff", "HEAD"}));
    // Only the option itself is dropped, not its argument, so "root" becomes the first word.
    EXPECT_EQ(AutoFoldPolicy::commandWords("sudo -u root less file"),
              (std::vector<std::string>{"root", "less", "file"}));
    // An equals sign with no name before it is not an assignment, so the word stays.
    EXPECT_EQ(AutoFoldPolicy::commandWords("=x ls"), (std::vector<std::string>{"=x", "ls"}));
    EXPECT_EQ(AutoFoldPolicy::commandWords("/"), (std::vector<std::string>{""}));
    EXPECT_TRUE(AutoFoldPolicy::commandWords("  \t ").empty());
}

TEST(AutoFoldPolicy, DecidesByTheFirstRuleThatApplies) {
    const CommandOutcome failed{1, 2.0, false, false};
    const CommandOutcome fullScreen{0, 2.0, true, false};
    const CommandOutcome noCode{std::nullopt, 1.0, false, false};
    const auto base = policy();
    EXPECT_EQ(AutoFoldPolicy(false, AutoFoldPolicy::Timing::nextPrompt, 1, false, {}, {})
                  .decide("ls", 500, {}, false),
              Decision::keep(Reason::disabled));
    EXPECT_EQ(base.decide("ls", 0, {}, false), Decision::keep(Reason::empty));
    EXPECT_EQ(base.decide("ls", 500, fullScreen, false), Decision::keep(Reason::alternateScreen));
    // List entries match leading whole words after stripping, so "git diff --stat" is kept while
    // "git log" and a bare "git" are folded.
    for (const char* kept :
         {"git diff --stat", "sudo git diff", "GIT_PAGER=cat git diff", "/usr/local/bin/vim x"}) {
        EXPECT_EQ(base.decide(kept, 500, {}, false), Decision::keep(Reason::neverList)) << kept;
    }
    for (const char* folded : {"git log", "git"})
        EXPECT_EQ(base.decide(folded, 500, {}, false), Decision::folding()) << folded;
    // Entries are compared as written, but the command's path is already stripped to "vim", so an
    // entry with a path does not match.
    EXPECT_EQ(policy({"/usr/bin/vim"}).decide("/usr/bin/vim x", 500, {}, false),
              Decision::folding());
    EXPECT_EQ(base.decide("sudo -u root less file", 500, {}, false), Decision::folding());
    // Failure comes before the always list: "make" is listed there and still stays open.
    EXPECT_EQ(policy({}, {"make"}).decide("make", 3, failed, false),
              Decision::keep(Reason::failed));
    EXPECT_EQ(policy({}, {}, true).decide("make", 500, failed, false), Decision::folding());
    // A missing exit code does not count as a failure.
    EXPECT_EQ(base.decide("make", 500, noCode, false), Decision::folding());
    EXPECT_EQ(base.decide("make", 500, {}, true), Decision::keep(Reason::scrolledBack));
    // The always list skips the length rule, so 3 lines are enough.
    EXPECT_EQ(policy({}, {"make"}).decide("make all", 3, {}, false), Decision::folding());
    // A blank entry has no words and must match nothing; otherwise it would fold any command.
    EXPECT_EQ(policy({}, {"  "}).decide("make", 3, {}, false), Decision::keep(Reason::shortOutput));
    // The limit is inclusive: 200 lines fold, 199 do not.
    EXPECT_EQ(base.decide("make", 200, {}, false), Decision::folding());
    EXPECT_EQ(base.decide("make", 199, {}, false), Decision::keep(Reason::shortOutput));
}

TEST(AutoFoldPolicy, ParsesTypedListsAndKeepsOneCurrentPolicy) {
    // Commas and line feeds separate entries, runs of blanks inside an entry shrink to one space,
    // and empty entries vanish.
    EXPECT_EQ(AutoFoldPolicy::parseList("less, vim\n\n  git   diff ,,"),
              (std::vector<std::string>{"less", "vim", "git diff"}));
    EXPECT_EQ(AutoFoldPolicy::timingFromRaw("nextCommand"), AutoFoldPolicy::Timing::nextCommand);
    EXPECT_EQ(AutoFoldPolicy::timingFromRaw("later"), std::nullopt);
    Folder folder;
    ::setenv("OMBRY_CONFIG", (folder.path / "ombry.toml").c_str(), 1);
    const auto chosen = policy({"x"}, {"y"}, true, 7);
    // The current policy is reached through static calls and belongs to no object, so it is set
    // and read while the variable still points into the temporary folder.
    AutoFoldPolicy::setCurrent(chosen);
    EXPECT_EQ(AutoFoldPolicy::current(), chosen);
    ::unsetenv("OMBRY_CONFIG");
}

}  // namespace
