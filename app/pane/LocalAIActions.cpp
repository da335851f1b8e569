// Explain Error and Summarize Output: the gate, the prompts, the answer panel and the requests.
#include "app/pane/LocalAIActions.h"

#include <QCoreApplication>
#include <QThread>
#include <memory>
#include <vector>

#include "OmbryLibrary/ai/ExplainErrorPrompt.h"
#include "OmbryLibrary/ai/ExplainModel.h"
#include "OmbryLibrary/ai/LocalAITask.h"
#include "OmbryLibrary/ai/ModelText.h"
#include "OmbryLibrary/ai/SummarizePrompt.h"
#include "ai-core/base/UnicodeText.h"
#include "app/ai/AIAnswerPanel.h"
#include "app/ai/LocalAIModels.h"
#include "app/ai/MainThreadAnswer.h"
#include "app/pane/OutputSecretWarning.h"
#include "app/pane/PaneTab.h"
#include "app/pane/PaneView.h"
#include "app/profile/AppDefaults.h"
#include "app/session/LastPublicCommand.h"
#include "app/session/OmbrySession.h"
#include "app/session/PaneEffects.h"
#include "app/session/TerminalMCPSource.h"

namespace Ombry {
namespace {

using Backend = OmbryLibrary::CommandModelBackend;
using Entry = TermSession::CommandLog::Entry;

// The texts of this file are looked up in the "LocalAIActions" table; blockReason's hidden-output
// message uses the "OutputSecretWarning" table instead.
QString tr(const char* text) {
    return QCoreApplication::translate("LocalAIActions", text);
}

// An unset default counts as off. The setting is asked for at each call, so turning it on during a
// request makes the next stillAllowed fail.
bool secureKeyboardEntryOn() {
    return AppDefaults::shared().boolean("secureKeyboardEntry").value_or(false);
}

// Null when the pane's session is of another type. The two actions use the result untested because
// blockReason has already refused such a pane.
OmbrySession* localSession(PaneView& pane) {
    return dynamic_cast<OmbrySession*>(&pane.session());
}

void refuse(PaneView& pane, const QString& message) {
    pane.beep();
    pane.showToast(message);
}

// Summaries use the explain task's backend too. None covers both a pane without models and models
// that offer no backend.
std::optional<Backend> currentBackend(const PaneView& pane) {
    const auto* models = LocalAIActions::modelsOf(pane);
    return models ? models->backend(OmbryLibrary::CommandModelTask::explain) : std::nullopt;
}

// The last path component of the folder ("~" stays "~").
std::string directoryName(const Entry& entry, OmbrySession& session) {
    // The folder recorded with the command wins over the session's current one, which may have
    // changed since; "~" stands in when neither is known.
    return LocalAIActions::lastPathComponent(
        entry.directory.value_or(session.history().currentDirectory().value_or("~")));
}

// The answer panels the pane's effects keep; null when none.
AIAnswerPanels* panelsOf(const PaneView& pane) {
    const auto effects = PaneEffects::of(pane);
    return effects && effects->answerPanels ? effects->answerPanels() : nullptr;
}

// Closes the pane's earlier panel, then makes, registers and shows the new one.
AIAnswerPanel* openPanel(PaneView& pane, const char* title, OmbryLibrary::AIContextPreview preview,
                         const Entry& entry) {
    // The caller must have passed blockReason, as the session is used here without a null test.
    auto* session = localSession(pane);
    auto* panels = panelsOf(pane);
    // Closing goes by pane ID, so it comes before open registers the new panel under the same ID.
    if (panels) panels->close(session->paneID());
    auto* model = new AIAnswerModel(tr(title).toStdString(), std::move(preview));
    auto* panel = new AIAnswerPanel(model, session->paneID(), entry.started);
    // Without a registry the panel is only presented, and closePanelOf cannot reach it later.
    if (panels)
        panels->open(panel);
    else
        panel->present();
    return panel;
}

void showExplanation(const QPointer<PaneView>& pane, const QPointer<AIAnswerPanel>& panel,
                     const TermMux::SessionPrivacyStamp& stamp, const Entry& entry,
                     std::optional<OmbryLibrary::ErrorExplanation> explanation) {
    // stillAllowed takes a null panel as "no panel to check", so a deleted panel has to be caught
    // here first.
    if (!panel || !LocalAIActions::stillAllowed(pane, stamp, panel)) return;
    // No answer becomes a plain message with no command and no insert handler.
    if (!explanation) {
        panel->model().show({tr(LocalAIActions::noAnswer).toStdString(), {}, {}, {}});
        return;
    }
    AIAnswerModel::Answer answer;
    answer.text = "Cause: " + explanation->cause + "\n\nFix: " + explanation->fix;
    answer.command = explanation->command;
    answer.risk = explanation->risk;
    // The handler runs when the user chooses to insert, possibly long after the answer came. It
    // therefore carries its own copies of the stamp and entry, and insertAnswerCommand checks them
    // against the pane's state at that moment.
    answer.onInsert = [pane, stamp, entry](const std::string& command) {
        LocalAIActions::insertAnswerCommand(pane, command, stamp, entry);
    };
    panel->model().show(std::move(answer));
}

// One Summarize Output run: its chunks, the partial summaries so far and the next chunk.
struct SummaryRun {
    // Both pointers turn null when their widget is deleted, so each step tests them again before
    // use.
    QPointer<PaneView> pane;
    QPointer<AIAnswerPanel> panel;
    TermMux::SessionPrivacyStamp stamp;
    Backend backend;
    std::vector<OmbryLibrary::ModelInput> chunks;
    // Holds only the replies that came, in chunk order, so it can be shorter than chunks.
    std::vector<std::string> partials;
    // Index of the chunk to request next; equal to chunks.size() once all were asked for.
    std::size_t next = 0;
};

// Chunk and merge requests share the feature and the token limit; only the instructions and the
// prompt differ.
OmbryAsync::Awaitable<std::optional<std::string>> summaryRequest(const LocalAIModels& models,
                                                                 Backend backend,
                                                                 std::string_view instructions,
                                                                 std::string prompt) {
    return models.text(backend, OmbryLibrary::ExplainModel::summarizeFeature,
                       std::string(instructions), std::move(prompt),
                       OmbryLibrary::ExplainModel::localSummaryMaximumTokens);
}

// Checked here again because the merge request's wait may lie between the last check and this
// call.
void showSummary(const std::shared_ptr<SummaryRun>& run, std::optional<std::string> answer) {
    if (!run->panel || !LocalAIActions::stillAllowed(run->pane, run->stamp, run->panel)) return;
    run->panel->model().show(
        {answer ? *answer : tr(LocalAIActions::noAnswer).toStdString(), {}, {}, {}});
}

void merge(const std::shared_ptr<SummaryRun>& run) {
    if (!run->panel || !LocalAIActions::stillAllowed(run->pane, run->stamp, run->panel)) return;
    const auto* models = LocalAIActions::modelsOf(*run->pane);
    if (!models) return;
    // With no partial the panel says there was no answer, and a single one is shown as it is,
    // without another request. Six chunks of which two gave no reply leave four partials, which do
    // need merging.
    if (run->partials.size() <= 1) {
        showSummary(run, run->partials.empty() ? std::nullopt
                                               : std::optional<std::string>(run->partials[0]));
        return;
    }
    run->panel->model().setStatus(tr(LocalAIActions::merging).toStdString());
    const auto prompt = OmbryLibrary::SummarizePrompt::merge(run->partials);
    run->panel->setGeneration(answerOnMainThread<std::optional<std::string>>(
        summaryRequest(*models, run->backend, OmbryLibrary::SummarizePrompt::mergeSystem,
                       prompt.text),
        run->panel, [run](std::optional<std::string> merged) {
            // When the merge gives no answer, the partial summaries themselves are shown with a
            // blank line between them, so the finished work is not lost.
            showSummary(run,
                        merged ? merged : OmbryLibrary::ModelText::joined(run->partials, "\n\n"));
        }));
}

// Before each chunk's request every condition is checked again; a failed check ends the run
// without a word and drops the partial summaries.
void summarizeNext(const std::shared_ptr<SummaryRun>& run) {
    // This also ends a run with no chunks at all: merge then finds no partials and reports no
    // answer. merge makes the permission checks itself.
    if (run->next == run->chunks.size()) {
        merge(run);
        return;
    }
    if (!run->panel || !LocalAIActions::stillAllowed(run->pane, run->stamp, run->panel)) return;
    const auto* models = LocalAIActions::modelsOf(*run->pane);
    if (!models) return;
    // The index moves on before the request starts, so the callback's call takes the following
    // chunk. The first pass uses index 0 and shows it as part 1.
    const std::size_t index = run->next++;
    if (run->chunks.size() != 1)
        run->panel->model().setStatus(LocalAIActions::readingPart(index + 1, run->chunks.size()));
    // Requests run one after another, since the next starts only from this one's callback. The
    // panel is given each new generation in turn, and stillAllowed reads a cancellation from
    // there.
    run->panel->setGeneration(answerOnMainThread<std::optional<std::string>>(
        summaryRequest(*models, run->backend, OmbryLibrary::SummarizePrompt::system,
                       run->chunks[index].text),
        run->panel, [run](std::optional<std::string> reply) {
            // A chunk without a reply is left out and the run goes on with the next one.
            if (reply) run->partials.push_back(std::move(*reply));
            summarizeNext(run);
        }));
}

}  // namespace

// The order of the checks decides which message the user sees when several reasons apply: privacy,
// then the prompt, the excluded output, the setting and last the model.
std::optional<QString> LocalAIActions::blockReason(PaneView& pane) {
    if (pane.isPrivate() || secureKeyboardEntryOn()) return tr(privateBlock);
    auto* session = localSession(pane);
    if (!session || !pane.isAtEmptyLocalPrompt() || pane.session().isEditorPane())
        return tr(promptBlock);
    // Only the newest entry matters, because the actions work on the last command. An empty
    // history passes here and is left to the actions to refuse.
    const auto entries = session->history().entries();
    if (!entries.empty() && session->publicOutputSource()->isExcluded(entries.back()))
        return QCoreApplication::translate("OutputSecretWarning", OutputSecretWarning::hiddenText);
    if (!localModelSettingEnabled()) return tr(settingBlock);
    if (!currentBackend(pane)) {
        // A named file that cannot be used says why, as the panel does; choosing a file is the
        // way only when none is named.
        const auto* models = modelsOf(pane);
        if (const auto problem = models && models->ownFileProblem ? models->ownFileProblem()
                                                                  : std::nullopt)
            return tr(noModelBecause).arg(QString::fromStdString(*problem));
        return tr(noModelBlock);
    }
    return std::nullopt;
}

bool LocalAIActions::stillAllowed(const QPointer<PaneView>& pane,
                                  const TermMux::SessionPrivacyStamp& captured,
                                  const AIAnswerPanel* panel) {
    // This test must stay first, as the later ones dereference the pane.
    if (!pane) return false;
    // A null panel skips this test; insertAnswerCommand relies on that.
    if (panel && (panel->isClosed() || panel->generation().isCancelRequested())) return false;
    if (secureKeyboardEntryOn()) return false;
    // The view may outlive its place in a tab, so a live pointer alone is not enough.
    if (!PaneTab::of(*pane)) return false;
    return pane->session().privacyState().allows(captured);
}

void LocalAIActions::insertAnswerCommand(const QPointer<PaneView>& pane, const std::string& command,
                                         const TermMux::SessionPrivacyStamp& captured,
                                         const Entry& entry) {
    if (!pane) return;
    auto* session = localSession(*pane);
    // Comparing the whole entry means that a command run since the explanation was asked for
    // blocks the insertion, even if the prompt is empty again. The panel's own state has no say
    // here, hence the null.
    if (stillAllowed(pane, captured, nullptr) && session &&
        session->history().lastCommand() == entry &&
        pane->isAtEmptyLocalPrompt()) {
        pane->window()->raise();
        pane->window()->activateWindow();
        pane->insertCommandAtPrompt(command);
        return;
    }
    // Each failed condition ends in this one message; only a deleted pane returns silently, having
    // nowhere to show it.
    pane->showToast(tr(promptUnavailable));
}

void LocalAIActions::closePanelOf(PaneView& pane) {
    // A view deleted after its workspace pane ended still shows that session on its surface.
    auto* session =
        pane.hasModel() ? localSession(pane) : dynamic_cast<OmbrySession*>(pane.surfaceSession());
    auto* panels = panelsOf(pane);
    if (session && panels) panels->close(session->paneID());
}

void LocalAIActions::closePanelOf(PaneView& pane,
                                  TermSession::CommandLog::Clock::time_point commandStart) {
    auto* panels = panelsOf(pane);
    if (auto* session = localSession(pane); session && panels)
        panels->close(session->paneID(), commandStart);
}

// Null when the pane has no effects, when they carry no aiModels function, or when that function
// returns null. Callers treat the three alike.
const LocalAIModels* LocalAIActions::modelsOf(const PaneView& pane) {
    const auto effects = PaneEffects::of(pane);
    return effects && effects->aiModels ? effects->aiModels() : nullptr;
}

// "/usr/local/" first loses its final slash and then gives "local". "/" survives because the loop
// stops at one character, and a name without a slash, or an empty string, comes back unchanged.
std::string LocalAIActions::lastPathComponent(std::string folder) {
    while (folder.size() > 1 && folder.ends_with('/')) folder.pop_back();
    const std::size_t slash = folder.rfind('/');
    return slash == std::string::npos || folder.size() == 1 ? folder : folder.substr(slash + 1);
}

// The index counts from 1, so the caller adds one to its own.
std::string LocalAIActions::readingPart(std::size_t index, std::size_t count) {
    return tr("Reading part %1 of %2\u2026").arg(index).arg(count).toStdString();
}

void LocalAIActions::explainLastError(PaneView& pane) {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    if (const auto reason = blockReason(pane)) return refuse(pane, *reason);
    auto* session = localSession(pane);
    const auto last = lastPublicCommandOutput(pane);
    // A command without an exit code is refused just like one that ended with 0.
    if (!last || !last->first.exitCode || *last->first.exitCode == 0)
        return refuse(pane, tr(explainNeedsFailure));
    const auto& [entry, output] = *last;
    const auto prompt = OmbryLibrary::ExplainErrorPrompt::user(
        entry.command, entry.exitCode, output, directoryName(entry, *session));
    const auto backend = currentBackend(pane);
    if (!backend) return;
    // Taken before the panel opens and the request starts; later checks, up to the insertion of
    // the command, compare against this stamp.
    const TermMux::SessionPrivacyStamp stamp = session->privacyState().stamp();
    // The preview holds the same prompt text that is sent to the model, along with how much of it
    // was masked and whether it was cut.
    OmbryLibrary::AIContextPreview preview{OmbryLibrary::LocalAITask::explainError, *backend,
                                           prompt.text, prompt.maskedCount, prompt.truncated};
    QPointer<AIAnswerPanel> panel = openPanel(pane, explainTitle, std::move(preview), entry);
    QPointer<PaneView> view(&pane);
    // Checked once more after the panel is shown, so no request starts if it was closed or the
    // pane turned private meanwhile.
    if (!stillAllowed(view, stamp, panel)) return;
    // modelsOf needs no null test here, because the backend above came from it. The callback
    // copies the entry, since the structured binding refers into last, which ends with this
    // function.
    panel->setGeneration(answerOnMainThread<std::optional<OmbryLibrary::ErrorExplanation>>(
        modelsOf(pane)->explanation(prompt.text, *backend), panel,
        [view, panel, stamp, entry = entry](std::optional<OmbryLibrary::ErrorExplanation> answer) {
            showExplanation(view, panel, stamp, entry, std::move(answer));
        }));
}

void LocalAIActions::summarizeLastOutput(PaneView& pane) {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    if (const auto reason = blockReason(pane)) return refuse(pane, *reason);
    auto* session = localSession(pane);
    const auto last = lastPublicCommandOutput(pane);
    // Output of nothing but spaces and line breaks counts as none. The exit code plays no part, so
    // successful commands can be summarized too.
    if (!last || VarekAICore::trimWhitespaceAndNewlines(last->second).empty())
        return refuse(pane, tr(nothingToSummarize));
    const auto& [entry, output] = *last;
    const auto backend = currentBackend(pane);
    if (!backend) return;
    // After this function returns, the run is kept alive by the callback of its current request,
    // and it goes away when the chain stops.
    auto run = std::make_shared<SummaryRun>();
    run->pane = &pane;
    run->backend = *backend;
    // The mlx backend gets a budget of 3000 and the other 6000, with at most six parts for either.
    run->chunks = OmbryLibrary::SummarizePrompt::chunks(
        entry.command, output, *backend == Backend::mlx ? localSummaryBudget : systemSummaryBudget,
        maximumSummaryParts);
    run->stamp = session->privacyState().stamp();
    // One preview covers all the chunk requests: masked counts add up, so chunks with 2 and 1 give
    // 3, and one truncated chunk marks the whole. The merge prompt is not part of it, as it
    // depends on replies still to come.
    OmbryLibrary::AIContextPreview preview;
    preview.task = OmbryLibrary::LocalAITask::summarizeOutput;
    preview.backend = *backend;
    std::vector<std::string> texts;
    for (const auto& chunk : run->chunks) {
        texts.push_back(chunk.text);
        preview.maskedCount += chunk.maskedCount;
        preview.truncated = preview.truncated || chunk.truncated;
    }
    preview.prompt = OmbryLibrary::ModelText::joined(texts, requestSeparator);
    // The panel must be set before summarizeNext, which stops at once on a null one.
    run->panel = openPanel(pane, summaryTitle, std::move(preview), entry);
    summarizeNext(run);
}

}  // namespace Ombry
