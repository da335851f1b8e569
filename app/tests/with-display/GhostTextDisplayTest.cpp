// Ghost text over a real integrated zsh of the isolated QA profile, with a ranker of 200
// history commands: the proposal after "git c" on screen, Right and Alt+Right through the shell
// edit channel, Escape, commands that are never proposed, and a pane turned private. Then the
// local model, named by prediction.local_model_file: the tests' tiny model completing a line the
// history has nothing for, and a damaged model file that leaves typing and the history alone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "OmbryLibrary/ai/InlineCompletionGate.h"
#include "OmbryLibrary/ai/LocalModelInstallation.h"
#include "OmbryLibrary/ai/localmodel/LocalModelFileSetting.h"
#include "OmbryLibrary/prediction/PredictionRanker.h"
#include "TermEngine/engine/TerminalEngine.h"
#include "app/pane/GhostTextPrediction.h"
#include "app/pane/PaneSurfaceView.h"
#include "app/session/OmbrySession.h"
#include "app/session/PaneEffects.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/ProfileTree.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/SettingsFolder.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "platform/local_runtime/ProcessorSupport.h"

using namespace Ombry;
using Ombry::Testing::sessionOf;
using Ombry::Testing::spinUntil;
using Ombry::Testing::viewportOf;

namespace {

constexpr double now = 1'800'000'000;
constexpr std::size_t historyCommands = 200;
const std::string favourite = "git commit -m 'tidy the parser'";

std::vector<OmbryLibrary::HistoryEntry> history() {
    std::vector<OmbryLibrary::HistoryEntry> entries;
    const auto add = [&](const std::string& command, std::int32_t exitCode) {
        OmbryLibrary::HistoryEntry entry;
        entry.command = command;
        entry.exitCode = exitCode;
        entry.session = "s";
        entry.startedAt = OmbryLibrary::HistoryEntry::fromUnix(now - 600 + double(entries.size()));
        entries.push_back(entry);
    };
    for (int i = 0; i < 12; ++i) add(favourite, 0);
    for (int i = 0; i < 20; ++i) add("rm -rf build", 0);
    for (int i = 0; i < 20; ++i) add("git push --force", 0);
    add("git push origin main", 0);
    for (int i = 0; i < 3; ++i) add("make lint-everything", 2);
    while (entries.size() < historyCommands)
        add("echo filler-" + std::to_string(entries.size()), 0);
    return entries;
}

struct GhostTextDisplay : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::qtApp();
        profile = tree.resolve();
        ASSERT_TRUE(profile.has_value());
        ranker = std::make_shared<OmbryLibrary::PredictionRanker>(history());
        // A started command withdraws the shown proposal, as in the application's panes.
        GhostTextPrediction::installWithdrawal(*effects);
        ASSERT_EQ(ranker->commandCount(), 149u);
        Ombry::Testing::useLaunchedPanes(
            [this] {
                TermMux::PaneLaunchContext context;
                context.profile = &*profile;
                context.applicationEnvironment = {{"OMBRY_QA_GHOST_TEXT", "1"},
                                                  {"PATH", "/usr/bin:/bin"}};
                context.loginShell = "/bin/zsh";
                context.homeFolder = profile->home.string();
                context.shellIntegrationDefault = true;
                return context;
            },
            Ombry::Testing::surfaceViews([this](PaneView& pane) {
                PaneEffects::handTo(pane, effects);
                GhostTextPrediction::install(pane, ranker, localModel);
            }));
        tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                   Ombry::Testing::testWorkspace(), {}, {900, 420});
        tab->show();
        tab->activateWindow();
        pane = tab->focused();
        pane->focusSurface();
        prediction = GhostTextPrediction::of(*pane);
        ASSERT_NE(prediction, nullptr);
        ASSERT_TRUE(spinUntil(
            [&] {
                return pane->model().atPrompt &&
                       sessionOf(pane).shellBufferSnapshot().has_value() &&
                       sessionOf(pane).shellEditAvailability() ==
                           TermShell::ShellEditChannel::Availability::ready &&
                       tab->isActiveWindow();
            },
            std::chrono::seconds(30)))
            << viewportOf(pane);
        // A lone Escape reaches zsh as a key prefix: give it a binding of its own that changes
        // nothing, so zsh takes it alone once a short KEYTIMEOUT has passed.
        const auto before = sessionOf(pane).shellBufferSnapshot()->prompt;
        QTest::keyClicks(pane->surface(), "KEYTIMEOUT=1; bindkey '^[' redisplay");
        QTest::keyClick(pane->surface(), Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] {
            const auto snapshot = sessionOf(pane).shellBufferSnapshot();
            return pane->model().atPrompt && snapshot && snapshot->prompt != before &&
                   snapshot->text.empty();
        })) << viewportOf(pane);
        // Frames started from now on, counted around the feature's own provider.
        auto* view = qobject_cast<PaneSurfaceView*>(pane->surface());
        auto provider = view->viewportSuggestionProvider;
        view->viewportSuggestionProvider = [this, provider] {
            ++frames;
            return provider();
        };
    }
    void TearDown() override {
        delete tab;
        Ombry::Testing::spinFor(std::chrono::milliseconds(50));
    }

    std::string line() const {
        const auto snapshot = sessionOf(pane).shellBufferSnapshot();
        return snapshot ? snapshot->text : std::string("<none>");
    }
    // Types the text on an empty line and waits until the shell reported it.
    void typeOnEmptyLine(const std::string& text) {
        // An emptied line that was empty already brings no new report: only the typed text is
        // waited for.
        QTest::keyClick(pane->surface(), Qt::Key_U, Qt::ControlModifier);
        QTest::keyClicks(pane->surface(), QString::fromStdString(text));
        ASSERT_TRUE(spinUntil([&] { return line() == text; })) << line();
    }
    // A proposal for the current line that a presented frame has painted.
    bool showsProposal() const {
        const auto& state = prediction->state();
        return state.pending && state.presented == state.pending->render.id &&
               state.pending->input.text == line();
    }
    // Two more frames started with the line unchanged and still no proposal.
    bool staysWithoutProposal(const std::string& text, bool mayBeUnreported = false) {
        const int start = frames;
        auto* view = qobject_cast<PaneSurfaceView*>(pane->surface());
        return spinUntil([&] {
                   view->requestRender();
                   return frames >= start + 2;
               }) &&
               !prediction->state().pending &&
               (line() == text || (mayBeUnreported && line() == "<none>"));
    }

    Ombry::Testing::ProfileTree tree;
    std::shared_ptr<PaneEffects> effects = std::make_shared<PaneEffects>();
    std::optional<AppValidationProfile> profile;
    std::shared_ptr<OmbryLibrary::PredictionRanker> ranker;
    std::shared_ptr<OmbryLibrary::LocalModelController> localModel;
    TabContentView* tab = nullptr;
    PaneView* pane = nullptr;
    GhostTextPrediction* prediction = nullptr;
    int frames = 0;
};

}  // namespace

TEST_F(GhostTextDisplay, ProposalIsShownAndTakenThroughTheEditChannel) {
    typeOnEmptyLine("git c");
    ASSERT_TRUE(spinUntil([&] { return showsProposal(); })) << line();
    EXPECT_EQ(prediction->state().pending->candidate.suffix, favourite.substr(5));
    Ombry::Testing::keepPicture(Ombry::Testing::onScreen(tab), "ghost-text-git-c");

    // Alt+Right takes one word.
    QTest::keyClick(pane->surface(), Qt::Key_Right, Qt::AltModifier);
    ASSERT_TRUE(spinUntil([&] { return line() == "git commit"; })) << line();
    EXPECT_TRUE(pane->toastText().isEmpty());
    // Right takes the rest; the shell's own report of its buffer is the whole command.
    ASSERT_TRUE(spinUntil([&] { return showsProposal(); })) << line();
    EXPECT_EQ(prediction->state().pending->candidate.suffix, " -m 'tidy the parser'");
    QTest::keyClick(pane->surface(), Qt::Key_Right);
    ASSERT_TRUE(spinUntil([&] { return line() == favourite; })) << line();
    EXPECT_TRUE(spinUntil([&] { return Ombry::Testing::viewportShows(pane, favourite); }))
        << viewportOf(pane);
    EXPECT_TRUE(staysWithoutProposal(favourite));  // nothing remains to propose
}

TEST_F(GhostTextDisplay, EscapeDismissesUntilTheLineChanges) {
    typeOnEmptyLine("git c");
    ASSERT_TRUE(spinUntil([&] { return showsProposal(); }));
    QTest::keyClick(pane->surface(), Qt::Key_Escape);
    const auto escaped = std::chrono::steady_clock::now();
    EXPECT_FALSE(prediction->state().pending);
    ASSERT_TRUE(prediction->state().dismissedInput.has_value());
    // The Escape reached zsh; a key that leaves its line as it was brings no new report, so the
    // line may read as unreported until the next change.
    EXPECT_TRUE(staysWithoutProposal("git c", true));
    // zsh reads a lone Escape as a key prefix until KEYTIMEOUT (10 ms here) has passed; the next
    // key must come after it or the two would make one Alt key.
    const int start = frames;
    ASSERT_TRUE(spinUntil([&] {
        qobject_cast<PaneSurfaceView*>(pane->surface())->requestRender();
        return frames >= start + 2 &&
               std::chrono::steady_clock::now() - escaped > std::chrono::milliseconds(100);
    }));
    EXPECT_FALSE(prediction->state().pending);
    QTest::keyClicks(pane->surface(), "o");
    ASSERT_TRUE(spinUntil([&] { return showsProposal(); })) << line();
    EXPECT_EQ(prediction->state().pending->candidate.suffix, favourite.substr(6));
}

TEST_F(GhostTextDisplay, DestructiveAndFailingCommandsAreNeverProposed) {
    for (const char* typed : {"rm", "rm -rf buil", "make l"}) {
        SCOPED_TRACE(typed);
        typeOnEmptyLine(typed);
        EXPECT_TRUE(staysWithoutProposal(typed));
    }
    typeOnEmptyLine("git pu");
    ASSERT_TRUE(spinUntil([&] { return showsProposal(); }));
    EXPECT_EQ(prediction->state().pending->candidate.suffix, "sh origin main");
    typeOnEmptyLine("git push -");
    EXPECT_TRUE(staysWithoutProposal("git push -"));
}

TEST_F(GhostTextDisplay, APrivatePaneStopsProposalsOnTheNextFrame) {
    typeOnEmptyLine("git c");
    ASSERT_TRUE(spinUntil([&] { return showsProposal(); }));
    const auto permitCheck = prediction->state().pending->render.isCurrent;
    EXPECT_TRUE(permitCheck());
    pane->togglePrivateSession();
    EXPECT_FALSE(permitCheck());  // a frame already being built no longer paints it
    const int start = frames;
    ASSERT_TRUE(spinUntil([&] { return frames > start; }));
    EXPECT_FALSE(prediction->state().pending);
    EXPECT_EQ(prediction->gate(), GhostTextPhase::privacy);
    EXPECT_TRUE(staysWithoutProposal("git c"));
    Ombry::Testing::keepPicture(Ombry::Testing::onScreen(tab), "ghost-text-private");
}

namespace {

// The same panes with the local model on, its file named in a private ombry.toml.
struct GhostTextFromTheModel : GhostTextDisplay {
    void useModelFile(const std::string& path) {
        settings.write("[prediction]\nlocal_model = true\nlocal_model_file = \"" + path + "\"\n");
        configuration = settings.configuration();
        configuration->start();
        OmbryLibrary::LocalModelSpec unpinned{
            "Qwen/Qwen3-0.6B-GGUF", "0123456789abcdef0123456789abcdef01234567", {}};
        OmbryLibrary::LocalModelInstaller installer(
            unpinned, std::filesystem::path(models.path().toStdString()) / "Models", nullptr);
        auto installation = std::make_shared<OmbryLibrary::LocalModelInstallation>(
            std::move(installer),
            [this] { return OmbryLibrary::ownModelFile(configuration->values()); });
        localModel = OmbryLibrary::LocalModelController::make(
            installation,
            {[this] {
                 const auto on = configuration->values().value(
                     OmbryLibrary::ConfigurationKey::predictionLocalModel);
                 return on == OmbryLibrary::ConfigurationValue::boolean(true);
             },
             [](bool) {}},
            [](std::function<void()> work) {
                QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
            },
            // The model's speed is the benchmarks' to measure: on a loaded machine every answer
            // would miss the latency budget, so the controller's clock runs a thousand times slow.
            [] { return OmbryLibrary::LocalModelController::steadySeconds() / 1000; });
        GhostTextDisplay::SetUp();
    }
    void SetUp() override {}
    void TearDown() override {
        GhostTextDisplay::TearDown();
        if (!localModel) return;
        // The warm-up may still run on the task pool: it ends before the controller goes.
        auto warming = OmbryAsync::Task::spawn(localModel->warmedUp());
        EXPECT_TRUE(spinUntil([&] { return warming.isFinished(); }, std::chrono::seconds(60)));
    }
    std::size_t modelRequests() const { return localModel->latency().samples.size(); }

    Ombry::Testing::SettingsFolder settings;
    std::unique_ptr<AppConfiguration> configuration;
    QTemporaryDir models;
};

}  // namespace

TEST_F(GhostTextFromTheModel, TheTinyModelCompletesWhatTheHistoryCannot) {
    if (!OmbryLocalLM::processorSupportsRuntime()) GTEST_SKIP();
    useModelFile(OMBRY_TINY_MODEL);
    if (HasFatalFailure()) return;
    ASSERT_EQ(localModel->refreshState().kind,
              OmbryLibrary::LocalModelController::State::Case::ready);

    // One character is never sent to the model.
    typeOnEmptyLine("l");
    EXPECT_TRUE(staysWithoutProposal("l"));
    EXPECT_FALSE(prediction->state().model.has_value());

    // Lines the history has nothing for, each ending in a space so that any next word passes
    // the completion specifications. The weights are random: a line whose answer the inline gate
    // refuses shows nothing, and the next line is asked.
    for (const char* typed : {"ls ", "cat ", "cd ", "du ", "wc ", "head ", "tail ", "sort ",
                              "less ", "file ", "stat ", "touch "}) {
        SCOPED_TRACE(typed);
        const std::size_t before = modelRequests();
        typeOnEmptyLine(typed);
        ASSERT_TRUE(spinUntil([&] { return modelRequests() > before; }, std::chrono::seconds(60)))
            << line();
        EXPECT_EQ(modelRequests(), before + 1);  // asked once for the line
        ASSERT_TRUE(prediction->state().model.has_value());
        EXPECT_EQ(prediction->state().model->first.text, typed);
        // The answer reaches the pane on the main thread after the request ended.
        Ombry::Testing::spinFor(std::chrono::milliseconds(100));
        const auto suffix = prediction->state().model->second;
        if (!suffix) continue;
        EXPECT_EQ(OmbryLibrary::InlineCompletionGate::suggestion(typed + *suffix, typed), suffix);
        ASSERT_TRUE(spinUntil([&] { return showsProposal(); })) << line();
        EXPECT_EQ(prediction->state().pending->candidate.suffix, *suffix);
        Ombry::Testing::keepPicture(Ombry::Testing::onScreen(tab), "ghost-text-local-model");
        // Frames that follow reuse the answer: the model is not asked again.
        EXPECT_TRUE(spinUntil([&] {
            qobject_cast<PaneSurfaceView*>(pane->surface())->requestRender();
            return frames > 3 && showsProposal();
        }));
        EXPECT_EQ(modelRequests(), before + 1);
        return;
    }
    FAIL() << "no line got a suggestion from the tiny model";
}

TEST_F(GhostTextFromTheModel, ADamagedModelFileLeavesTypingAndTheHistoryAlone) {
    const auto damaged = std::filesystem::path(models.path().toStdString()) / "damaged.gguf";
    std::ofstream(damaged) << "GGUF" << std::string(4096, '\x7f');
    useModelFile(damaged.string());
    if (HasFatalFailure()) return;
    EXPECT_EQ(localModel->refreshState().kind,
              OmbryLibrary::LocalModelController::State::Case::notInstalled);
    EXPECT_EQ(localModel->ownFileProblem().value_or("").rfind(
                  damaged.string() + ": The model file is damaged or is not a GGUF model.", 0),
              0u);
    typeOnEmptyLine("ls ");
    EXPECT_TRUE(staysWithoutProposal("ls "));
    EXPECT_FALSE(prediction->state().model.has_value());
    EXPECT_EQ(modelRequests(), 0u);
    typeOnEmptyLine("git c");
    ASSERT_TRUE(spinUntil([&] { return showsProposal(); })) << line();
    EXPECT_EQ(prediction->state().pending->candidate.suffix, favourite.substr(5));
}
