// The assistant box in an options panel over a real integrated bash pane: its note without a
// model, and its answers with the tiny generated model loaded as the system's model, the text
// of each answer scripted after the model has really read the prompt.
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>

#include "OmbryLibrary/ai/ManPageSource.h"
#include "TermView/view/TerminalSurfaceView.h"
#include "app/ai/AssistantBox.h"
#include "app/ai/OptionsPanel.h"
#include "app/ai/PanePromptOperations.h"
#include "app/tests/support/IntegratedBashTab.h"
#include "app/tests/support/ScreenPictures.h"
#include "platform/foundation_models/LocalLanguageModelBackend.h"
#include "platform/foundation_models/SystemLanguageModel.h"
#include "platform/local_runtime/loader/LocalRuntimeModule.h"

namespace Ombry {
namespace {

using namespace std::chrono_literals;
using OmbryLibrary::ManPageSource;
using Testing::spinFor;
using Testing::spinUntil;

// The tiny model, whose answer text is scripted: each generation first runs the real model on
// the prompt for one token, then answers with the scripted text whose key the prompt holds, once
// that text is released.
class ScriptedTinyModel final : public OmbryLocalLM::LanguageModel {
  public:
    // One scripted reply: key is a piece of text looked for in the detokenized prompt, so it must
    // be wording that reaches the prompt unchanged.
    struct Answer {
        std::string key;
        std::string text;
        // Holds the reply back until the test fulfils the promise; a default-constructed future is
        // not valid() and means the reply goes out at once.
        std::shared_future<void> release;
    };
    // Shared by the test and the model. The answers are filled in before the model is loaded and
    // only read afterwards; the counters are atomic because generate() blocks on a thread other
    // than the one the test spins on.
    struct Script {
        std::vector<Answer> answers;
        std::atomic<int> started{0};
        std::atomic<int> generated{0};
    };
    ScriptedTinyModel(std::shared_ptr<OmbryLocalLM::LanguageModel> real,
                      std::shared_ptr<Script> script)
        : real_(std::move(real)), script_(std::move(script)) {}

    std::vector<OmbryLocalLM::Token> tokenize(std::string_view text, bool addSpecial,
                                              bool parseSpecial) const override {
        return real_->tokenize(text, addSpecial, parseSpecial);
    }
    std::string detokenize(std::span<const OmbryLocalLM::Token> tokens,
                           bool skipSpecial) const override {
        return real_->detokenize(tokens, skipSpecial);
    }
    std::optional<OmbryLocalLM::Token> tokenID(std::string_view text) const override {
        return real_->tokenID(text);
    }
    std::string tokenText(OmbryLocalLM::Token token) const override {
        return real_->tokenText(token);
    }
    std::string renderChat(std::span<const OmbryLocalLM::ChatMessage> messages,
                           bool enableThinking) const override {
        return real_->renderChat(messages, enableThinking);
    }
    // Ignores the caller's parameters, token callback and cancellation check, so nothing is
    // streamed and a superseded generation still runs to its end. That is what lets a late answer
    // exist at all.
    OmbryLocalLM::Generation generate(std::span<const OmbryLocalLM::Token> prompt,
                                      const OmbryLocalLM::GenerationParameters&,
                                      const OmbryLocalLM::TokenCallback&,
                                      const OmbryLocalLM::CancellationCheck&) override {
        OmbryLocalLM::GenerationParameters one;
        one.maximumTokens = 1;
        const auto read = real_->generate(prompt, one);
        // Special tokens are kept, so the keys are searched in the whole prompt as the model got
        // it.
        const std::string asked = real_->detokenize(prompt, false);
        Answer answer;
        // There is no break, so the last matching entry wins: a prompt holding the keys of entries
        // 0 and 2 gets entry 2. With no match the answer stays empty and nothing is waited for.
        for (const auto& candidate : script_->answers)
            if (asked.find(candidate.key) != std::string::npos) answer = candidate;
        // Raised before the wait, so started == 1 with generated == 0 means a generation is being
        // held.
        ++script_->started;
        // Waiting on a future without shared state is undefined, hence the valid() check.
        if (answer.release.valid()) answer.release.wait();
        ++script_->generated;
        OmbryLocalLM::Generation generation;
        generation.text = answer.text;
        // Tokenized by the real model so that the tokens agree with the scripted text; the prompt
        // count comes from the one-token run.
        generation.tokens = real_->tokenize(answer.text, false);
        generation.reason = OmbryLocalLM::StopReason::endOfText;
        generation.promptTokens = read.promptTokens;
        return generation;
    }
    std::int64_t contextSize() const override { return real_->contextSize(); }

  private:
    std::shared_ptr<OmbryLocalLM::LanguageModel> real_;
    std::shared_ptr<Script> script_;
};

// Both strings go into the JSON unescaped, so callers write JSON escapes themselves: "\\n" in C++
// source is backslash and n here, and becomes a line break only when the JSON is parsed.
std::string answerJSON(const std::string& command, const std::string& explanation) {
    return R"({"requestedConstraints":["extract"],"documentedOptions":["-x"],"command":")" +
           command + R"(","explanation":")" + explanation + R"(","alternative":""})";
}

// Gives each test a fresh bash tab and its own panels, and sets two process-wide values, the ICU
// default locale and the default model backend, which TearDown puts back or clears.
class AssistantBoxDisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Testing::qtApp();
        // The tiny model speaks English: the box offers it only in a language it speaks, so the
        // test runs in English whatever the person running it reads.
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en", "US"), status);
        // No system model unless a test installs one (TearDown takes it away again).
        OmbryFoundationModels::SystemLanguageModel::setDefaultBackend(nullptr);
        bash = std::make_unique<Testing::IntegratedBashTab>();
        ASSERT_TRUE(bash->ready());
        // tar's page in the cache, as the hover leaves it.
        std::promise<bool> loaded;
        // The page is loaded on the source's own queue. Blocking on the future keeps the promise,
        // captured by reference, alive until the callback has set it, and openTar relies on the
        // page being cached by then.
        ManPageSource::shared().onQueue(
            [&] { loaded.set_value(ManPageSource::shared().page("tar") != nullptr); });
        ASSERT_TRUE(loaded.get_future().get());
    }
    void TearDown() override {
        // The panels hold operations made from the bash pane, so they go first.
        panels.reset();
        bash.reset();
        OmbryFoundationModels::SystemLanguageModel::setDefaultBackend(nullptr);
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(userLocale, status);
    }
    // Initialized when the fixture is constructed, before SetUp changes the default, so it holds
    // the locale to restore.
    const icu::Locale userLocale = icu::Locale::getDefault();
    // Types the line into the shell and waits until the session reports exactly that text,
    // trailing space included, so the panel opens on a prompt that already holds it.
    OptionsPanel* openTar(const std::string& line) {
        auto* pane = bash->pane;
        pane->focusSurface();
        QTest::keyClicks(pane->surface(), QString::fromStdString(line));
        spinUntil([&] { return pane->surfaceSession()->promptCommandLine() == line; });
        return panels->open("tar", *ManPageSource::shared().cached("tar").page,
                            ManPageSource::shared(), line, PanePromptOperations::inserter(*pane),
                            PanePromptOperations::replacer(*pane));
    }
    std::unique_ptr<Testing::IntegratedBashTab> bash;
    // The application's: the system's model, which a test may load.
    std::unique_ptr<OptionsPanels> panels =
        std::make_unique<OptionsPanels>(AssistantBox::systemModel());
};

TEST_F(AssistantBoxDisplayTest, WithoutALoadedModelTheBoxShowsItsNote) {
    OptionsPanel* panel = openTar("tar -x");
    ASSERT_TRUE(spinUntil([&] { return panel->isVisible(); }));
    ASSERT_FALSE(panel->assistant()->isActive());
    const auto* note = panel->assistant()->findChild<QLabel*>(QStringLiteral("note"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), AssistantBox::unavailableNote());
    // Keyboard focus is reported only for the active window, so activation has to come first.
    ASSERT_TRUE(spinUntil([&] { return panel->isActiveWindow(); }));
    EXPECT_EQ(QApplication::focusWidget(), panel->search());
    spinFor(100ms);
    Testing::keepPicture(Testing::onScreen(panel), "assistant-box-no-model");
}

TEST_F(AssistantBoxDisplayTest, TheTinyModelsAnswersAreCheckedShownAndPutAtThePrompt) {
    auto script = std::make_shared<ScriptedTinyModel::Script>();
    // If an assertion ends the test early, destroying this promise also makes the future ready, so
    // the held generation does not wait forever.
    std::promise<void> releaseFirst;
    script->answers.push_back({"extract something",
                               answerJSON("tar -xvf first.tar", "The first answer."),
                               releaseFirst.get_future().share()});
    script->answers.push_back({"two lines", answerJSON("tar -x\\nrm -rf ~", "Two commands."), {}});
    // The option --turbo is invented, so checking the command against tar's page has something to
    // flag.
    script->answers.push_back(
        {"file.tgz, fast",
         answerJSON("tar -xzf file.tgz --turbo", "Extracts the archive quickly."),
         {}});
    auto backend = OmbryFoundationModels::LocalLanguageModelBackend::make(
        [] { return std::optional<std::filesystem::path>(OMBRY_TINY_MODEL); },
        [script](
            const std::filesystem::path& file) -> std::shared_ptr<OmbryLocalLM::LanguageModel> {
            // The real model is opened from the file and wrapped; the script is captured by value,
            // so it lives as long as the loader or a model needs it.
            return std::make_shared<ScriptedTinyModel>(
                OmbryLocalLM::LocalRuntimeModule::openModel(file), script);
        });
    OmbryFoundationModels::SystemLanguageModel::setDefaultBackend(backend);
    // The model becomes available only some time after the backend is set, and the box must be
    // opened after that to be active.
    ASSERT_TRUE(spinUntil(
        [] { return OmbryFoundationModels::SystemLanguageModel::defaultModel()->isAvailable(); },
        60s));

    OptionsPanel* panel = openTar("tar ");
    AssistantBox* box = panel->assistant();
    ASSERT_TRUE(box->isActive());
    // The panel opens with the keyboard in the assistant's input, not the filter.
    ASSERT_TRUE(spinUntil([&] { return panel->isActiveWindow(); }));
    EXPECT_EQ(QApplication::focusWidget(), box->field());
    box->field()->setText(QStringLiteral("extract something"));
    box->ask();
    // Read without spinning the event loop, so ask() has to set this status before it returns.
    EXPECT_EQ(box->status()->text(), QStringLiteral("Thinking\u2026"));
    // The first question must already be inside generate() before the second is asked; otherwise
    // it could be dropped without ever running, and the late answer would go untested.
    ASSERT_TRUE(spinUntil([&] { return script->started == 1; }, 60s));
    // A second question supersedes the first, whose late answer is dropped.
    box->field()->setText(QStringLiteral("extract file.tgz, fast"));
    box->ask();
    // Released only after the second ask(), so the first answer is certain to arrive superseded.
    releaseFirst.set_value();
    ASSERT_TRUE(spinUntil([&] { return !box->result()->isHidden(); }, 60s))
        << box->status()->text().toStdString();
    // Leaves time for the late first answer to show up, should it wrongly replace the second.
    spinFor(300ms);
    ASSERT_TRUE(box->current());
    EXPECT_EQ(box->current()->proposal.command, "tar -xzf file.tgz --turbo");
    const QStringList rows = box->resultTexts();
    // Guards the indexing below: the command, its explanation and at least one further row.
    ASSERT_GE(rows.size(), 3);
    EXPECT_EQ(rows[0], QStringLiteral("tar -xzf file.tgz --turbo"));
    EXPECT_EQ(rows[1], QStringLiteral("Extracts the archive quickly."));
    EXPECT_TRUE(
        rows.contains(QStringLiteral("\u26a0\ufe0e --turbo is not in man tar \u2014 check "
                                     "it before using.")));
    EXPECT_TRUE(rows.contains(QStringLiteral("Put at prompt")));
    EXPECT_TRUE(rows.contains(QStringLiteral("Copy")));
    EXPECT_EQ(box->status()->text(),
              QStringLiteral("Some options were not found in the man page."));
    spinFor(100ms);
    Testing::keepPicture(Testing::onScreen(panel), "assistant-box-answer");

    box->button(QStringLiteral("Copy"))->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("tar -xzf file.tgz --turbo"));
    // The prompt held "tar " and must end as the bare command, not "tar tar -xzf file.tgz
    // --turbo": the line is replaced, not added to.
    box->button(QStringLiteral("Put at prompt"))->click();
    EXPECT_TRUE(spinUntil([&] {
        return bash->pane->surfaceSession()->promptCommandLine() == "tar -xzf file.tgz --turbo";
    }));
    // Two means the superseded generation also ran to its end, so its answer was dropped rather
    // than never produced.
    EXPECT_EQ(script->generated.load(), 2);

    // An answer with a line break is shown flagged, and never put at the prompt.
    box->field()->setText(QStringLiteral("two lines"));
    box->ask();
    // The previous answer may still be current, so the wait is for this command itself, with its
    // escape decoded to a real line break.
    ASSERT_TRUE(spinUntil(
        [&] { return box->current() && box->current()->proposal.command == "tar -x\nrm -rf ~"; },
        60s));
    EXPECT_TRUE(box->resultTexts().contains(AssistantBox::multiLineWarning()));
    EXPECT_EQ(box->button(QStringLiteral("Put at prompt")), nullptr);
    // Invokes the main action directly, since a missing button alone would not show that the
    // action refuses too.
    box->useMain();
    spinFor(300ms);
    // After the pause the prompt still holds the command put there earlier, so nothing of the
    // two-line answer reached the shell.
    EXPECT_EQ(bash->pane->surfaceSession()->promptCommandLine(), "tar -xzf file.tgz --turbo");
}

}  // namespace
}  // namespace Ombry
