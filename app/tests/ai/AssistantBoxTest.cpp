/*
 * Checks how an AssistantBox turns a request in words into rows, buttons and a status line, with a
 * scripted function in place of the model. A test stores an answer under the request's exact text,
 * asks, and processes events until the result shows, because the answer comes back asynchronously.
 * The scripted function also notes each request and can first report busy or wait on a hold, which
 * lets a test decide the order of answers or close the box before one arrives. The script is
 * shared by all tests of the process, so it is emptied before each one.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "OmbryLibrary/ai/ManPageSource.h"
#include "app/ai/AssistantBox.h"
#include "app/tests/support/QtApp.h"
#include "platform/async/OneShot.h"

namespace Ombry {
namespace {

using OmbryLibrary::CommandAssistant;
using OmbryLibrary::ManPage;
using Proposal = CommandAssistant::Proposal;
using Testing::spinUntil;

// The sign is followed by the selector for its text form and a space. Rows are compared exactly,
// so all three characters count.
const QString warning = QStringLiteral("\u26a0\ufe0e ");

// Parsed once, at first use. The tests depend on what the page documents: -6, --limit-rate and -O
// are known options, while --turbo is deliberately absent from it.
const ManPage& curlishPage() {
    static const ManPage page = ManPage::parse(
        "NAME\n       fetchit - transfer a URL\n\nOPTIONS\n"
        "       -6, --ipv6\n              Resolve names to IPv6 addresses only.\n\n"
        "       --limit-rate <speed>\n              Specify the maximum transfer rate.\n\n"
        "       -O, --remote-name\n              Write output to a local file named like the "
        "remote file.\n");
    return page;
}

// Answers by request text; a held answer waits for its release.
struct ScriptedAnswers {
    // Must hold the request before its answer is fetched: the lookup uses at(), which throws for a
    // missing key.
    std::map<std::string, AssistantBox::Result> answers;
    std::map<std::string, std::shared_ptr<OmbryAsync::OneShot<bool>>> holds;
    std::vector<std::string> asked;
    std::map<std::string, int> busyTimes;  // answers "busy" this many times first
};
ScriptedAnswers& script() {
    static ScriptedAnswers answers;
    return answers;
}
// Two requests' tasks may ask at once, each on a strand of its own.
std::mutex& scriptLock() {
    static std::mutex lock;
    return lock;
}

// The parameters are taken by value, so the coroutine keeps its own copies while it is suspended
// and the caller may be gone.
OmbryAsync::Awaitable<AssistantBox::Result> scriptedSuggest(std::string request, std::string,
                                                            std::string, ManPage) {
    bool busy = false;
    std::shared_ptr<OmbryAsync::OneShot<bool>> hold;
    {
        // The lock covers only this block and is released before the wait below. A mutex held
        // across a suspension could be unlocked on another thread, and would stop a second request
        // from getting past a held first one.
        const std::lock_guard guard(scriptLock());
        script().asked.push_back(request);
        // Busy answers come before a hold: while the counter is above 0 the hold is not looked at.
        // The request was already noted above, so busy attempts count in asked too.
        if (auto times = script().busyTimes.find(request);
            times != script().busyTimes.end() && times->second > 0) {
            --times->second;
            busy = true;
        } else if (auto held = script().holds.find(request); held != script().holds.end()) {
            // Copies the shared pointer, so the hold stays alive for this request even if the
            // script is emptied meanwhile.
            hold = held->second;
        }
    }
    if (busy) co_return VarekAICore::AIError::busy();
    if (hold) {
        auto waiting = hold->value();
        (void)co_await std::move(waiting);
    }
    // Looked up after the wait, not before it. The lambda confines the lock to the copy.
    AssistantBox::Result answer = [&] {
        const std::lock_guard guard(scriptLock());
        return script().answers.at(request);
    }();
    co_return answer;
}

class AssistantBoxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Testing::qtApp();
        // Also empties the list of requests, so tests that count them start from zero.
        script() = {};
    }

    // Without a replace operation the box can only show and copy. The operation writes into this
    // fixture, so a box must not outlive its test.
    std::unique_ptr<AssistantBox> makeBox(bool withReplace = true) {
        auto box = std::make_unique<AssistantBox>(model, pages);
        std::optional<AssistantBox::Operation> replace;
        if (withReplace) replace = [this](const std::string& line) { replaced.push_back(line); };
        box->configure("fetchit", curlishPage(), "fetchit ", replace);
        return box;
    }
    // Asks for the widget's own hidden flag. isVisible() would be false here even for a result
    // that is on, because the tests never show the box in a window.
    static bool answered(AssistantBox& box) { return !box.result()->isHidden(); }
    static void askFor(AssistantBox& box, const std::string& text) {
        box.field()->setText(QString::fromStdString(text));
        box.ask();
    }
    // The test's own pages: what one test looked up is never in the next one's cache.
    OmbryLibrary::ManPageSource pages;
    // The first function says whether the model is available, the second answers requests.
    AssistantBox::Model model{[] { return true; }, scriptedSuggest};
    std::vector<std::string> replaced;
};

TEST_F(AssistantBoxTest, WithoutTheModelOnlyTheNoteShows) {
    AssistantBox box(AssistantBox::Model{[] { return false; }, scriptedSuggest}, pages);
    box.configure("fetchit", curlishPage(), "", std::nullopt);
    EXPECT_FALSE(box.isActive());
    EXPECT_EQ(box.field(), nullptr);
    const auto* note = box.findChild<QLabel*>(QStringLiteral("note"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(),
              QStringLiteral("Describing a command in words needs the local model (on-device)."));
    // There is no field in this state, so asking must cope with a null one.
    box.ask();  // nothing to ask with
}

TEST_F(AssistantBoxTest, BlankInputAsksNothing) {
    auto box = makeBox();
    const QString hint = box->status()->text();
    EXPECT_EQ(hint, QStringLiteral("\u21a9 builds a fetchit command from its own options, on "
                                   "this computer. Nothing runs."));
    askFor(*box, "  \n\t ");
    // The unchanged hint shows that the box did not go into its "Thinking…" state.
    EXPECT_EQ(box->status()->text(), hint);
    EXPECT_TRUE(script().asked.empty());
}

TEST_F(AssistantBoxTest, AnAnswerShowsItsRowsButtonsAndVerdict) {
    // The rows are listed in display order: the command, the explanation if there is one, the
    // notes on options or the command, and the buttons last.
    struct Case {
        const char* name;
        Proposal proposal;
        QStringList rows;
        QString status;
    };
    const QString checked = QStringLiteral(
        "Option names checked against man fetchit. Review values, units and intent before "
        "running.");
    const std::vector<Case> cases{
        {"documented options only",
         {"fetchit -6 --limit-rate 5M https://x", "IPv6 only, 5 MB/s.", std::nullopt},
         {"fetchit -6 --limit-rate 5M https://x", "IPv6 only, 5 MB/s.",
          "-6  Resolve names to IPv6 addresses only.",
          "--limit-rate  Specify the maximum transfer rate.", "Put at prompt", "Copy"},
         checked},
        {"one undocumented option, no explanation",
         {"fetchit --turbo https://x", "", std::nullopt},
         {"fetchit --turbo https://x",
          warning + "--turbo is not in man fetchit \u2014 check it before using.", "Put at prompt",
          "Copy"},
         QStringLiteral("Some options were not found in the man page.")},
        {"another command",
         {"wget https://x", "Uses wget.", std::nullopt},
         {"wget https://x", "Uses wget.", warning + "This does not use fetchit.", "Put at prompt",
          "Copy"},
         checked},
    };
    for (const auto& test : cases) {
        auto box = makeBox();
        // The case's name doubles as the request text, so the scripted answer is found under it.
        script().answers[test.name] = test.proposal;
        askFor(*box, test.name);
        // Read before any event is processed, so the box must set this text within ask() itself.
        EXPECT_EQ(box->status()->text(), QStringLiteral("Thinking\u2026"));
        ASSERT_TRUE(spinUntil([&] { return answered(*box); })) << test.name;
        EXPECT_EQ(box->resultTexts(), test.rows) << test.name;
        EXPECT_EQ(box->status()->text(), test.status) << test.name;
    }
}

TEST_F(AssistantBoxTest, ButtonsReplaceOrCopyTheCommandAndNothingElse) {
    auto box = makeBox();
    // The third value is the alternative command, which gets a button of its own.
    script().answers["a"] = Proposal{"fetchit -O https://x", "Saves it.", "cat -A x"};
    askFor(*box, "a");
    ASSERT_TRUE(spinUntil([&] { return answered(*box); }, std::chrono::seconds(30)));
    box->button(QStringLiteral("Put at prompt"))->click();
    box->button(QStringLiteral("Use alternative"))->click();
    // Both commands arrive unaltered and in the order of the clicks, with no line break added that
    // would run them.
    EXPECT_EQ(replaced, (std::vector<std::string>{"fetchit -O https://x", "cat -A x"}));
    box->button(QStringLiteral("Copy"))->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("fetchit -O https://x"));
    EXPECT_FALSE(box->resultTexts().isEmpty());  // the answer stays

    auto copyOnly = makeBox(false);
    askFor(*copyOnly, "a");
    ASSERT_TRUE(spinUntil([&] { return answered(*copyOnly); }, std::chrono::seconds(30)));
    // Without a replace operation the alternative is still shown as text; only the buttons that
    // would need the operation are gone.
    EXPECT_TRUE(copyOnly->resultTexts().contains(QStringLiteral("Alternative: cat -A x")));
    EXPECT_EQ(copyOnly->button(QStringLiteral("Put at prompt")), nullptr);
    EXPECT_EQ(copyOnly->button(QStringLiteral("Use alternative")), nullptr);
    EXPECT_NE(copyOnly->button(QStringLiteral("Copy")), nullptr);
}

TEST_F(AssistantBoxTest, LineBreaksAndControlCharactersAreFlaggedAndNeverPutAtThePrompt) {
    // The three commands cover a line break, an escape sequence, and a tab with the delete
    // character. The alternative below carries a carriage return, so it must be withheld too.
    for (const std::string command :
         {"fetchit x\nrm -rf ~", "fetchit \x1b[31mx", "fetchit\tx\x7f"}) {
        auto box = makeBox();
        script().answers[command] = Proposal{command, "", "cat -A\ry"};
        askFor(*box, command);
        ASSERT_TRUE(spinUntil([&] { return answered(*box); }, std::chrono::seconds(30)));
        EXPECT_TRUE(box->resultTexts().contains(AssistantBox::multiLineWarning()));
        EXPECT_EQ(box->button(QStringLiteral("Put at prompt")), nullptr);
        EXPECT_EQ(box->button(QStringLiteral("Use alternative")), nullptr);
        // Called directly, as if a button existed: the refusal has to sit in these methods and not
        // only in leaving out the buttons.
        box->useMain();
        box->useAlternative();
        EXPECT_TRUE(replaced.empty());
    }
}

TEST_F(AssistantBoxTest, OnlyTheLatestRequestChangesTheBox) {
    auto box = makeBox();
    // Keeps the first request waiting, so the second one is certain to be answered before it.
    script().holds["first"] = OmbryAsync::OneShot<bool>::make();
    script().answers["first"] = Proposal{"fetchit first", "", std::nullopt};
    script().answers["second"] = Proposal{"fetchit second", "", std::nullopt};
    askFor(*box, "first");
    askFor(*box, "second");
    ASSERT_TRUE(spinUntil([&] { return answered(*box); }));
    script().holds["first"]->resolve(true);
    // That nothing changes cannot be waited for as a condition, so the late answer gets 200 ms of
    // event processing in which it could do harm.
    Testing::spinFor(std::chrono::milliseconds(200));
    ASSERT_TRUE(box->current());
    EXPECT_EQ(box->current()->proposal.command, "fetchit second");
    EXPECT_EQ(box->resultTexts().front(), QStringLiteral("fetchit second"));
}

TEST_F(AssistantBoxTest, ABusyModelIsAskedAgain) {
    auto box = makeBox();
    script().answers["again"] = Proposal{"fetchit -6 x", "", std::nullopt};
    script().busyTimes["again"] = 2;
    askFor(*box, "again");
    ASSERT_TRUE(spinUntil([&] { return answered(*box); }));
    // Two busy replies and the answer make three requests, all from a single ask().
    EXPECT_EQ(script().asked.size(), 3u);
    EXPECT_EQ(box->current()->proposal.command, "fetchit -6 x");
}

TEST_F(AssistantBoxTest, AFailureKeepsTheLastAnswerHidden) {
    auto box = makeBox();
    script().answers["ok"] = Proposal{"fetchit -6 x", "", std::nullopt};
    script().answers["bad"] = VarekAICore::AIError::timeout();
    askFor(*box, "ok");
    ASSERT_TRUE(spinUntil([&] { return answered(*box); }));
    askFor(*box, "bad");
    // Only the start and the end of the text are fixed here; the reason between the brackets is
    // left open.
    ASSERT_TRUE(spinUntil([&] { return box->status()->text().startsWith("No answer ("); }));
    EXPECT_TRUE(box->status()->text().endsWith("). Try rephrasing."));
    EXPECT_FALSE(answered(*box));
    // The failure hides the result but does not clear it: current() still returns the proposal of
    // the earlier request.
    ASSERT_TRUE(box->current());
    EXPECT_EQ(box->current()->proposal.command, "fetchit -6 x");
}

TEST_F(AssistantBoxTest, PagesNotYetCachedAreLookedUpOffTheMainThread) {
    // The alternative's command has a page nobody looked up yet: a lookup on the main thread
    // would answer "no page" and drop it; on the manual-pages queue the page is rendered.
    ASSERT_EQ(pages.cached("ls").state, OmbryLibrary::ManPageSource::Lookup::State::neverLookedUp);
    auto box = makeBox();
    script().answers["list"] = Proposal{"fetchit -O https://x", "", "ls -la"};
    askFor(*box, "list");
    ASSERT_TRUE(spinUntil([&] { return answered(*box); }, std::chrono::seconds(30)));
    EXPECT_TRUE(box->resultTexts().contains(QStringLiteral("Alternative: ls -la")));
    // Rendered during the request and left in the cache. This needs a manual page for ls on the
    // machine that runs the test.
    EXPECT_EQ(pages.cached("ls").state, OmbryLibrary::ManPageSource::Lookup::State::page);
}

TEST_F(AssistantBoxTest, ALateAnswerForAClosedBoxIsDropped) {
    auto box = makeBox();
    script().holds["late"] = OmbryAsync::OneShot<bool>::make();
    script().answers["late"] = Proposal{"fetchit late", "", std::nullopt};
    askFor(*box, "late");
    // Destroys the box while its request is still suspended on the hold; releasing the hold
    // afterwards lets that request finish with no box left to receive the answer.
    box.reset();
    script().holds["late"]->resolve(true);
    Testing::spinFor(std::chrono::milliseconds(200));  // nothing to reach: no crash
    SUCCEED();
}

}  // namespace
}  // namespace Ombry
