// Explain Error and Summarize Output in real integrated bash panes with scripted models: the
// gate's messages in order, the answer panel's texts and picture, the context preview with
// masked and shortened parts, late answers dropped when the pane may no longer use local AI,
// and the output of a private or leading-space command never reaching a model.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <filesystem>

#include "OmbryLibrary/ai/LocalModelInstallation.h"
#include "OmbryLibrary/ai/SummarizePrompt.h"
#include "TermEngine/engine/TerminalEngine.h"
#include "app/ai/AIAnswerPanel.h"
#include "app/pane/LocalAIActions.h"
#include "app/session/OmbrySession.h"
#include "app/tests/support/FinishedCommand.h"
#include "app/tests/support/IntegratedBashTab.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/ScriptedLocalAI.h"
#include "platform/local_runtime/ProcessorSupport.h"

using namespace Ombry;
using namespace std::chrono_literals;
using Ombry::Testing::keepPicture;
using Ombry::Testing::onScreen;
using Ombry::Testing::spinUntil;
using Ombry::Testing::viewportOf;
using Ombry::Testing::viewportShows;
namespace fs = std::filesystem;

namespace {

// Has the form of a GitHub access token: a four-character prefix and 36 letters, 40 characters in
// all. The preview test counts on the masking to recognise it.
const std::string token = "ghp_" + std::string(36, 'Z');

// A real bash pane whose AI requests go to scripted models. A request with no answer queued
// beforehand stays held until `answerHeld`, which lets a test change the pane's state between
// question and answer.
struct AIAnswerPanes : ::testing::Test {
    void SetUp() override {
        bash = std::make_unique<Ombry::Testing::IntegratedBashTab>();
        // Borrowed from the tab: the pointer dangles once `bash` is reset.
        pane = bash->pane;
        models = std::make_unique<Ombry::Testing::ScriptedLocalAI>(*bash->effects);
        bash->effects->answerPanels = [this] { return &panels; };
        // A fatal failure here skips the test body but still runs TearDown.
        ASSERT_TRUE(bash->ready());
    }
    void TearDown() override {
        panels.closeAll();
        // The closing test has already reset `bash` by itself, hence the check.
        if (bash) bash->effects->answerPanels = nullptr;
        // The scripted models were built on the tab's effects, so they go before the tab does.
        models.reset();
        bash.reset();
    }

    OmbrySession& session() { return static_cast<OmbrySession&>(pane->session()); }
    std::string home() const { return bash->home.path().toStdString(); }

    bool run(const std::string& line) { return Ombry::Testing::runToEmptyPrompt(pane, line); }
    // The toast after the action.
    std::string toastOf(void (*action)(PaneView&)) {
        // Clears the earlier toast, so an action that says nothing reads as empty and not as the
        // previous message.
        pane->showToast({});
        action(*pane);
        return pane->toastText().toStdString();
    }
    // Looked up anew on each call, so after a second request it gives the replacement panel, and
    // null once the panel is closed. It needs a living pane for the ID.
    AIAnswerPanel* panel() { return panels.find(session().paneID()); }
    // The panel must exist. A label that is not found reads as an empty text.
    std::string textOf(const char* name) {
        auto* label = panel()->findChild<QLabel*>(name);
        return label ? label->text().toStdString() : std::string();
    }

    // The answer panels, kept as the composition root keeps them; they outlive the panes.
    AIAnswerPanels panels;
    std::unique_ptr<Ombry::Testing::IntegratedBashTab> bash;
    std::unique_ptr<Ombry::Testing::ScriptedLocalAI> models;
    PaneView* pane = nullptr;
    QWidget* parking = nullptr;
    // Holds the pane while it is out of its tab. A Qt parent deletes its children, so the pane has
    // to be back under `parking` before this widget goes.
    std::unique_ptr<QWidget> elsewhere;
};

TEST_F(AIAnswerPanes, GateMessagesInOrder) {
    // Leaves a failed command behind, so the refusals that follow come from the gate and not from
    // a lack of anything to explain.
    ASSERT_TRUE(run("ls /no-such-folder-here"));
    const auto explain = &LocalAIActions::explainLastError;
    // Private at a busy prompt: the private message comes first.
    session().sendText("echo typed");
    // The text is typed without Return, so the prompt stays busy through the next three checks.
    ASSERT_TRUE(spinUntil([&] { return viewportShows(pane, "echo typed"); }));
    pane->togglePrivateSession();
    EXPECT_EQ(toastOf(explain), LocalAIActions::privateBlock);
    pane->togglePrivateSession();
    AppDefaults::shared().set("secureKeyboardEntry", true);
    // Secure keyboard entry gives the same message as a private session, and it too comes before
    // the busy prompt.
    EXPECT_EQ(toastOf(explain), LocalAIActions::privateBlock);
    AppDefaults::shared().set("secureKeyboardEntry", false);
    // Only the typed text stands in the way now.
    EXPECT_EQ(toastOf(explain), LocalAIActions::promptBlock);
    session().sendText("\x15");  // the line erased
    // The control character is Ctrl+U, which bash's line editor takes as erasing back to the start
    // of the line. The checks below need the empty prompt, or they would get the prompt message
    // again.
    ASSERT_TRUE(spinUntil([&] { return pane->isAtEmptyLocalPrompt(); }));
    AppDefaults::shared().set("prediction.localModel", false);
    EXPECT_EQ(toastOf(explain), LocalAIActions::settingBlock);
    // Each condition is put back before the next is set, so one cause at a time explains the
    // message.
    AppDefaults::shared().set("prediction.localModel", true);
    models->systemAvailable = false;
    EXPECT_EQ(toastOf(explain), LocalAIActions::noModelBlock);
    models->systemAvailable = true;
    // A command that succeeded cannot be explained; blank output cannot be summarised.
    ASSERT_TRUE(run("printf '\\n\\n  \\n'"));
    EXPECT_EQ(toastOf(explain), LocalAIActions::explainNeedsFailure);
    EXPECT_EQ(toastOf(&LocalAIActions::summarizeLastOutput), LocalAIActions::nothingToSummarize);
    // None of the refusals may have sent a request or opened a panel on the way.
    EXPECT_TRUE(models->requests.empty());
    EXPECT_EQ(panels.openCount(), 0u);
}

TEST_F(AIAnswerPanes, ExplanationShownAndInsertedWithoutRunning) {
    // The closing `false` gives the whole line a failing exit status, while printf supplies an
    // output to look for in the prompt.
    ASSERT_TRUE(run("printf 'oops: missing folder\\n'; false"));
    LocalAIActions::explainLastError(*pane);
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(panel()->windowTitle().toStdString(), "Explain Error");
    EXPECT_EQ(textOf("answerTitle"), LocalAIActions::explainTitle);
    EXPECT_EQ(textOf("answerBadge"), "On-device \u00B7 system model");
    EXPECT_EQ(textOf("answerStatus"), AIAnswerModel::thinkingStatus);
    // Fatal, because the next line indexes the first request.
    ASSERT_EQ(models->requests.size(), 1u);
    EXPECT_NE(models->requests[0].prompt.find("oops: missing folder"), std::string::npos);
    keepPicture(onScreen(panel()), "ai-answer-thinking");

    // The suggested command would create this file, so its absence later proves that nothing was
    // run.
    const std::string marker = home() + "/marker";
    models->answerHeld(
        OmbryLibrary::ErrorExplanation("The folder is missing.", "Create it.", "touch " + marker));
    // The status is an optional that is empty once the answer is complete.
    ASSERT_TRUE(spinUntil([&] { return !panel()->model().status(); }));
    EXPECT_EQ(textOf("answerText"), "Cause: The folder is missing.\n\nFix: Create it.");
    EXPECT_EQ(textOf("answerCommand"), "touch " + marker);
    EXPECT_NE(textOf("answerRisk").find(panel()->model().risk()->summary()), std::string::npos);
    EXPECT_GE(panel()->findChild<QLabel*>("answerRisk")->fontInfo().pixelSize(), 8);
    keepPicture(onScreen(panel()), "ai-answer-explanation");

    // Return in the panel inserts; nothing runs until Return at the prompt.
    QTest::keyClick(panel(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return viewportShows(pane, "touch " + marker); }))
        << viewportOf(pane);
    EXPECT_EQ(panels.openCount(), 0u);
    // That something does not happen cannot be waited for, so a command run by mistake gets 300 ms
    // to create the file.
    Ombry::Testing::spinFor(300ms);
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_TRUE(pane->model().atPrompt);
}

TEST_F(AIAnswerPanes, InsertAfterAnotherCommandIsRefused) {
    ASSERT_TRUE(run("false"));
    // Queued before the request, so the answer arrives without a call to `answerHeld`.
    models->explanations.push_back(OmbryLibrary::ErrorExplanation("c", "f", "echo inserted"));
    LocalAIActions::explainLastError(*pane);
    ASSERT_TRUE(spinUntil([&] { return panel() && !panel()->model().status(); }));
    QPointer<AIAnswerPanel> shown = panel();
    // A newer command has finished since the explained one, so the panel's answer belongs to an
    // older command and its insertion must be refused even at an empty prompt.
    ASSERT_TRUE(run("true"));
    shown->insert();
    EXPECT_EQ(pane->toastText().toStdString(), LocalAIActions::promptUnavailable);
    EXPECT_FALSE(viewportShows(pane, "echo inserted"));
}

TEST_F(AIAnswerPanes, PreviewShowsMaskedAndShortenedContext) {
    // The token stands once in the command and once in its output, which makes two masked places.
    // The numbers 1 to 1000 with their line ends add 3893 characters, enough for the context to be
    // shortened, and `false` makes the line explainable.
    ASSERT_TRUE(run("echo token " + token + "; seq 1 1000; false"));
    LocalAIActions::explainLastError(*pane);
    ASSERT_NE(panel(), nullptr);
    const auto& preview = panel()->preview();
    // The token in the command and in its output.
    EXPECT_EQ(preview.maskedCount, 2u);
    EXPECT_TRUE(preview.truncated);
    auto* toggle = panel()->findChild<QToolButton*>("contextToggle");
    EXPECT_EQ(toggle->text().toStdString(),
              "Context sent to the on-device model (2 masked), shortened");
    auto* context = panel()->findChild<QPlainTextEdit*>("contextText");
    EXPECT_FALSE(context->isVisible());
    toggle->click();
    EXPECT_TRUE(context->isVisible());
    // What the user can unfold is the prompt itself, character for character, not a retelling of
    // it.
    EXPECT_EQ(context->toPlainText().toStdString(), preview.prompt);
    EXPECT_EQ(preview.prompt.find(token), std::string::npos);
    // The request is checked as well as the preview: masking only what is displayed would still
    // hand the token to the model.
    EXPECT_EQ(models->requests.at(0).prompt.find(token), std::string::npos);
    keepPicture(onScreen(panel()), "ai-answer-context");
    // No masking and no cut: the label alone.
    OmbryLibrary::AIContextPreview plain;
    // A default preview has nothing masked and is not shortened, so neither suffix is added to the
    // title.
    EXPECT_EQ(AIAnswerPanel::contextLabel(plain).toStdString(), AIAnswerPanel::contextTitle);
}

TEST_F(AIAnswerPanes, LateAnswersAreDropped) {
    // One way for a pane to lose its right to local AI, with the step that restores it so the next
    // round starts from an ordinary pane.
    struct Change {
        const char* name;
        std::function<void(AIAnswerPanes&)> apply;
        std::function<void(AIAnswerPanes&)> undo;
    };
    const Change changes[] = {
        {"private", [](AIAnswerPanes& t) { t.pane->togglePrivateSession(); },
         [](AIAnswerPanes& t) { t.pane->togglePrivateSession(); }},
        {"secure entry",
         [](AIAnswerPanes&) { AppDefaults::shared().set("secureKeyboardEntry", true); },
         [](AIAnswerPanes&) { AppDefaults::shared().set("secureKeyboardEntry", false); }},
        {"left its tab",
         [](AIAnswerPanes& t) {
             t.elsewhere = std::make_unique<QWidget>();
             t.parking = t.pane->parentWidget();
             t.pane->setParent(t.elsewhere.get());
         },
         [](AIAnswerPanes& t) { t.pane->setParent(t.parking); }},
    };
    for (const auto& change : changes) {
        ASSERT_TRUE(run("false")) << change.name;
        LocalAIActions::explainLastError(*pane);
        QPointer<AIAnswerPanel> shown = panel();
        ASSERT_TRUE(shown) << change.name;
        // Applied while the request is still held, so the answer is released into a pane that may
        // no longer receive it.
        change.apply(*this);
        models->answerHeld(OmbryLibrary::ErrorExplanation("late", "late", std::nullopt));
        Ombry::Testing::spinFor(300ms);
        // The panel may be gone or still open, and both are accepted. If it is open, it must still
        // show a status and no text.
        if (shown) {
            EXPECT_TRUE(shown->model().status().has_value()) << change.name;
            EXPECT_EQ(shown->model().text(), "") << change.name;
        }
        // Undone before the next round, which needs the pane in its tab and free of the private
        // and secure states to run its command.
        change.undo(*this);
        panels.closeAll();
    }
}

TEST_F(AIAnswerPanes, ClosingThePaneDropsItsAnswerAndPanel) {
    ASSERT_TRUE(run("false"));
    LocalAIActions::explainLastError(*pane);
    QPointer<AIAnswerPanel> shown = panel();
    ASSERT_TRUE(shown);
    // Copied now, because the session goes away with the pane.
    const std::string paneID = session().paneID();
    // Destroys the tab and its pane. From here on only the copied ID and the panels, which live in
    // the fixture, may be used.
    bash.reset();
    EXPECT_TRUE(spinUntil([&] { return shown.isNull(); }));
    EXPECT_EQ(panels.find(paneID), nullptr);
    // Answers a request whose pane no longer exists: it must be dropped without bringing a panel
    // back.
    models->answerHeld(OmbryLibrary::ErrorExplanation("late", "late", std::nullopt));
    Ombry::Testing::spinFor(200ms);
    EXPECT_EQ(panels.openCount(), 0u);
}

TEST_F(AIAnswerPanes, ExplainAgainReplacesThePanelAndCancelsTheFirst) {
    ASSERT_TRUE(run("false"));
    LocalAIActions::explainLastError(*pane);
    QPointer<AIAnswerPanel> first = panel();
    // A copy of the task handle, so cancellation can still be asked about after the first panel
    // has been deleted.
    const auto firstTask = first->generation();
    LocalAIActions::explainLastError(*pane);
    EXPECT_TRUE(spinUntil([&] { return first.isNull(); }));
    EXPECT_TRUE(firstTask.isCancelRequested());
    EXPECT_EQ(panels.openCount(), 1u);
    // The first request's late answer never reaches the second panel.
    models->answerHeld(OmbryLibrary::ErrorExplanation("first", "first", std::nullopt));
    Ombry::Testing::spinFor(200ms);
    // The second request is still held at this point, so any text here would have come from the
    // first.
    EXPECT_EQ(panel()->model().text(), "");
    models->answerHeld(OmbryLibrary::ErrorExplanation("second", "", std::nullopt));
    ASSERT_TRUE(spinUntil([&] { return !panel()->model().status(); }));
    // An empty fix keeps its heading, so the text ends in "Fix: " with nothing behind it.
    EXPECT_EQ(panel()->model().text(), "Cause: second\n\nFix: ");
    // Hiding the output of another command leaves the panel; of this one closes it.
    const std::string paneID = session().paneID();
    // One second before the panel's own command start names another command of the same pane. The
    // pane ID alone must not be enough to close the panel.
    panels.close(paneID, panel()->commandStart() - 1s);
    EXPECT_EQ(panels.openCount(), 1u);
    panels.close(paneID, panel()->commandStart());
    EXPECT_EQ(panels.openCount(), 0u);
}

TEST_F(AIAnswerPanes, PrivateAndLeadingSpaceOutputNeverReachesAModel) {
    // The space at the front keeps the command out of what can be explained. It ends in a failure
    // and has output, yet both actions answer as if there were none.
    ASSERT_TRUE(run(" echo hidden-" + token + "; false"));
    EXPECT_EQ(toastOf(&LocalAIActions::explainLastError), LocalAIActions::explainNeedsFailure);
    EXPECT_EQ(toastOf(&LocalAIActions::summarizeLastOutput), LocalAIActions::nothingToSummarize);
    pane->togglePrivateSession();
    // Set to false by hand before sending, so the wait below cannot be satisfied by the prompt
    // that was there before the command ran.
    pane->model().atPrompt = false;
    session().sendText("echo private-output; false\r");
    ASSERT_TRUE(
        spinUntil([&] { return pane->model().atPrompt && pane->isAtEmptyLocalPrompt(); }, 30s));
    // The session is ordinary again before the actions are tried. The refusals therefore show that
    // the private command was not kept, and do not merely repeat the private message.
    pane->togglePrivateSession();
    EXPECT_EQ(toastOf(&LocalAIActions::explainLastError), LocalAIActions::explainNeedsFailure);
    EXPECT_EQ(toastOf(&LocalAIActions::summarizeLastOutput), LocalAIActions::nothingToSummarize);
    EXPECT_TRUE(models->requests.empty());
}

TEST_F(AIAnswerPanes, LongOutputIsSummarisedInPartsAndMerged) {
    // With the system model away and the local one ready, the request goes to the local model, as
    // the badge shows below.
    models->systemAvailable = false;
    models->localReady = true;
    // Long, yet within what the engine hands out of one command.
    ASSERT_TRUE(run("seq -f 'line %g of the long output' 1 600"));
    // The second part fails; later ones answer "reply N" (N counting the requests).
    models->texts = {"first part", std::nullopt};
    std::vector<std::string> statuses;
    LocalAIActions::summarizeLastOutput(*pane);
    ASSERT_NE(panel(), nullptr) << pane->toastText().toStdString();
    QObject::connect(&panel()->model(), &AIAnswerModel::changed, [&] {
        // The last change clears the status and is not recorded, so the final entry is the merging
        // status. The first part was already being read when this was connected, so the list
        // begins with part 2.
        if (const auto& status = panel()->model().status()) statuses.push_back(*status);
    });
    EXPECT_EQ(textOf("answerBadge"), "On-device \u00B7 llama.cpp");
    EXPECT_EQ(panel()->windowTitle().toStdString(), "Summarize Output");
    ASSERT_TRUE(spinUntil([&] { return panel() && !panel()->model().status(); }));
    // One request for each part and a last one for the merge.
    const std::size_t parts = models->requests.size() - 1;
    ASSERT_GE(parts, 2u);
    EXPECT_EQ(statuses.back(), LocalAIActions::merging);
    EXPECT_EQ(statuses.front().rfind("Reading part 2 of ", 0), 0u) << statuses.front();
    EXPECT_EQ(models->requests.back().instructions,
              std::string(OmbryLibrary::SummarizePrompt::mergeSystem));
    // The failed second part is left out of the merge: one partial fewer than parts.
    const std::string& mergePrompt = models->requests.back().prompt;
    EXPECT_NE(mergePrompt.find("first part"), std::string::npos);
    // With three parts, for example, the first and third give partial texts, numbered 1 and 2 in
    // the merge prompt, and no "PART 3:" appears. The merge is then the fourth request and answers
    // "reply 4".
    EXPECT_NE(mergePrompt.find("PART " + std::to_string(parts - 1)), std::string::npos);
    EXPECT_EQ(mergePrompt.find("PART " + std::to_string(parts) + ":"), std::string::npos);
    EXPECT_EQ(panel()->model().text(), "reply " + std::to_string(parts + 1));
    // The preview covers the requests together, with this divider between them, and not just the
    // last one.
    EXPECT_NE(panel()->preview().prompt.find("\u2014 next request \u2014"), std::string::npos);
    keepPicture(onScreen(panel()), "ai-answer-summary");
}

// Once on the runtime's tiny model (random weights: whatever it says is the cause): Explain
// Error reaches the local model through the application's wiring and shows its answer.
TEST_F(AIAnswerPanes, TinyLocalModelExplains) {
    // Skipped where the processor cannot run the model runtime.
    if (!OmbryLocalLM::processorSupportsRuntime()) GTEST_SKIP();
    QTemporaryDir modelsFolder;
    OmbryLibrary::LocalModelSpec spec{
        "Qwen/Qwen3-0.6B-GGUF", "0123456789abcdef0123456789abcdef01234567", {}};
    OmbryLibrary::LocalModelInstaller installer(
        spec, fs::path(modelsFolder.path().toStdString()) / "Models", nullptr);
    auto installation = std::make_shared<OmbryLibrary::LocalModelInstallation>(
        std::move(installer), [] { return std::optional<fs::path>(OMBRY_TINY_MODEL); });
    auto controller = OmbryLibrary::LocalModelController::make(
        installation, {[] { return true; }, [](bool) {}}, [](std::function<void()> work) {
            // Queued onto the application object, so the controller's work runs in that object's
            // thread from its event loop and never inside the call that posted it.
            QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
        });
    auto tiny = LocalAIModels::over(controller);
    // Without a system model the choice falls on the local one.
    tiny.systemModelAvailable = [] { return false; };
    bash->effects->aiModels = [&tiny] { return &tiny; };

    ASSERT_TRUE(run("ls /no-such-folder-here"));
    LocalAIActions::explainLastError(*pane);
    ASSERT_NE(panel(), nullptr) << pane->toastText().toStdString();
    EXPECT_EQ(textOf("answerBadge"), "On-device \u00B7 llama.cpp");
    // A real model computes this answer, hence a limit far longer than the scripted tests need.
    ASSERT_TRUE(spinUntil([&] { return panel() && !panel()->model().status(); }, 240s));
    // With random weights the wording cannot be predicted, so only the fixed beginning is
    // compared.
    EXPECT_EQ(panel()->model().text().rfind("Cause: ", 0), 0u) << panel()->model().text();
    keepPicture(onScreen(panel()), "ai-answer-tiny-model");

    // One request was made, so exactly one latency sample is expected.
    EXPECT_EQ(controller->latency().samples.size(), 1u);
    panels.closeAll();
    // The warm-up may still run on the task pool: it ends before the controller goes.
    auto warming = OmbryAsync::Task::spawn(controller->warmedUp());
    EXPECT_TRUE(spinUntil([&] { return warming.isFinished(); }, 60s));
}

}  // namespace
