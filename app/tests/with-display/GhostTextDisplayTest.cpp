// Ghost text over a real integrated zsh of the isolated QA profile, with a ranker of 200
// history commands: the proposal after "git c" on screen, Right and Alt+Right through the shell
// edit channel, Escape, commands that are never proposed, and a pane turned private.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "OmbryLibrary/prediction/PredictionRanker.h"
#include "TermEngine/engine/TerminalEngine.h"  // before any Qt header: the engine names a method emit
#include "app/pane/GhostTextPrediction.h"
#include "app/pane/OmbrySession.h"
#include "app/pane/PaneSurfaceView.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/ProfileTree.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ScreenPictures.h"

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
        ASSERT_EQ(ranker->commandCount(), 149u);
        TabContentView::setPaneFactory([this](const PaneLaunchRequest& request) {
            PaneLaunchContext context;
            context.profile = &*profile;
            context.applicationEnvironment = {{"OMBRY_QA_GHOST_TEXT", "1"},
                                              {"PATH", "/usr/bin:/bin"}};
            context.loginShell = "/bin/zsh";
            context.homeFolder = profile->home.string();
            context.shellIntegrationDefault = true;
            auto session = OmbrySession::make(request, context);
            auto* pane = new PaneView(session, new PaneSurfaceView(session));
            GhostTextPrediction::install(*pane, ranker);
            return pane;
        });
        tab = TabContentView::makeWithFirstPane({}, {900, 420});
        tab->show();
        tab->activateWindow();
        pane = tab->focused();
        pane->focusSurface();
        prediction = GhostTextPrediction::of(*pane);
        ASSERT_NE(prediction, nullptr);
        ASSERT_TRUE(spinUntil(
            [&] {
                return pane->atPrompt && sessionOf(pane).shellBufferSnapshot().has_value() &&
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
            return pane->atPrompt && snapshot && snapshot->prompt != before &&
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
    std::optional<AppValidationProfile> profile;
    std::shared_ptr<OmbryLibrary::PredictionRanker> ranker;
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
