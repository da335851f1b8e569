// Fix Last Command: the entry conditions, the rules, the model requests and the alert.
#include "app/pane/FixLastCommandController.h"

#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>

#include "OmbryLibrary/ai/CommandModelContext.h"
#include "OmbryLibrary/ai/FixCommandModel.h"
#include "OmbryLibrary/ai/FixLastCommand.h"
#include "OmbryLibrary/ai/ModelInput.h"
#include "OmbryLibrary/ai/ModelText.h"
#include "OmbryLibrary/ai/RunningSystem.h"
#include "OmbryLibrary/ai/SearchPathNames.h"
#include "TermSession/session/TerminalSurfaceSession.h"
#include "app/ai/LocalAIModels.h"
#include "app/ai/MainThreadAnswer.h"
#include "app/pane/LocalAIActions.h"
#include "app/pane/OutputSecretWarning.h"
#include "app/pane/PaneView.h"
#include "app/session/LastPublicCommand.h"
#include "app/session/OmbrySession.h"
#include "app/session/TerminalMCPSource.h"
#include "privacy/redaction/Redactor.h"

namespace Ombry {
namespace {

using Backend = OmbryLibrary::CommandModelBackend;
using Entry = TermSession::CommandLog::Entry;
using Fix = std::optional<std::pair<std::string, std::string>>;

QString tr(const char* text) {
    return QCoreApplication::translate("FixLastCommand", text);
}

// Tells the user which setting to turn on only while the local model setting is off; with it on,
// that hint would be pointless and the plain text is shown.
QString noFixMessage() {
    return tr(localModelSettingEnabled() ? FixLastCommandController::noFix
                                         : FixLastCommandController::noFixSettingOff);
}

// Looks in three places in turn: HOME from the environment the session was launched with, then the
// password database entry of the current user, then "/". The session's own HOME comes first
// because its shell may have been started with a different one from the app's.
std::string homeFolder(const OmbrySession& session) {
    const auto& environment = session.launch().environment;
    if (const auto home = environment.find("HOME"); home != environment.end()) return home->second;
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "/";
}

// No PATH gives nullopt, which stays distinct from a PATH that is set but empty. The result is
// only a view of a string held elsewhere, so fixLastCommand copies it into a std::string before
// another thread uses it.
std::optional<std::string_view> launchPath(const OmbrySession& session) {
    const auto& environment = session.launch().environment;
    const auto path = environment.find("PATH");
    if (path == environment.end()) return std::nullopt;
    return path->second;
}

// The pane again, when it still exists, is the same session and its output is not excluded.
PaneView* paneForAnswer(const QPointer<PaneView>& pane, const std::string& paneID,
                        const Entry& entry) {
    // The QPointer turns null when the pane is destroyed, which can happen while a search or a
    // model is still working.
    if (!pane) return nullptr;
    auto* session = dynamic_cast<OmbrySession*>(&pane->session());
    if (!session || session->paneID() != paneID) return nullptr;
    // Asked again here although fixLastCommand already asked it: the answer can change between the
    // request and its result.
    if (session->publicOutputSource()->isExcluded(entry)) return nullptr;
    return pane.data();
}

// The pane's latest request: an answer for an older one is dropped.
constexpr const char* requestProperty = "ombry.fixLastCommand.request";

// The line counts as empty both when the surface reports no command line and when it reports an
// empty one. A surface on the alternate screen, where full-screen programs draw, is refused even
// if the model says the pane is at a prompt.
bool atEmptyPrompt(PaneView& pane) {
    auto* surface = pane.surfaceSession();
    if (!pane.model().atPrompt || !surface || surface->isAlternateScreenActive()) return false;
    const auto line = surface->promptCommandLine();
    return !line || line->empty();
}

}  // namespace

// Blocks its caller until the alert closes, but exec runs an event loop meanwhile, so timers,
// output and queued calls go on being handled. Callers must therefore check their state again
// afterwards, as confirmSuggestedFix does.
bool FixLastCommandController::askToInsert(PaneView& pane, const QString& informative) {
    QMessageBox box(QMessageBox::Question, tr(alertTitle), tr(alertTitle), QMessageBox::NoButton,
                    &pane);
    box.setWindowModality(Qt::ApplicationModal);
    box.setInformativeText(informative);
    auto* insert = box.addButton(tr(insertTitle), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(insert);
    box.exec();
    // Comparing with the Insert button makes every other way of closing the alert, such as Escape
    // or Cancel, count as no.
    return box.clickedButton() == insert;
}

// Both the rules' proposals and the models' answers end here, so this is the one place where a
// command reaches the prompt. The alert shows the command, a blank line, the reason and then
// alertTail, which brings its own blank line.
void FixLastCommandController::confirmSuggestedFix(PaneView& pane, const std::string& command,
                                                   const std::string& reason) const {
    const QString informative =
        QString::fromStdString(command) + "\n\n" + QString::fromStdString(reason) + tr(alertTail);
    // The confirmation may run an event loop in which the pane goes away, so the reference is not
    // used after it until this pointer has been checked.
    QPointer<PaneView> view(&pane);
    if (!confirmation(pane, informative) || !view) return;
    // The user may have typed while the alert was open.
    if (!atEmptyPrompt(*view)) return;
    view->replaceCommandLine(command);
}

// Returns an empty string both when there is no surface and when the surface has no output for
// this command; the rules then work from the command and exit code alone.
std::string FixLastCommandController::failedCommandOutput(PaneView& pane,
                                                          const std::string& command) {
    auto* surface = pane.surfaceSession();
    if (!surface) return {};
    const auto output = surface->lastCommandOutput(command);
    if (!output) return {};
    return std::string(OmbryLibrary::ModelText::lastCharacters(*output, maximumOutputCharacters));
}

std::string FixLastCommandController::localInstructions() {
    return "Fix the failed " + OmbryLibrary::RunningSystem::current().command() +
           ". Reply with the corrected command on one line only.";
}

// Blank first lines are skipped: for "\n  ls -la \nDone" the first newline is at 0, so the search
// moves to 1, takes "  ls -la " and returns "ls -la". A line holding only spaces or tabs does end
// the search and gives an empty result.
std::string FixLastCommandController::localCandidate(const std::string& text) {
    std::size_t start = 0;
    while (start < text.size()) {
        // Without a final newline find returns npos, and the minimum turns that into the end of
        // the text, so the last line is handled like the others.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (end > start) {
            std::string_view line(text.data() + start, end - start);
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
                line.remove_prefix(1);
            while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
                line.remove_suffix(1);
            return std::string(line);
        }
        start = end + 1;
    }
    return {};
}

// Works in three steps: checks and copies on the main thread, the rules on a pool thread, then a
// queued call back on the main thread that shows the proposal or asks a model.
void FixLastCommandController::fixLastCommand(PaneView& pane) const {
    auto* session = dynamic_cast<OmbrySession*>(&pane.session());
    const auto last = session ? session->history().lastCommand() : std::nullopt;
    const bool emptyPrompt = session && atEmptyPrompt(pane);
    // A command without a recorded exit code is refused like a successful one, since nothing shows
    // that it failed. Past this point the session, the entry and its exit code are all known to
    // exist.
    if (!emptyPrompt || !last || !last->exitCode || *last->exitCode == 0) {
        pane.beep();
        // emptyPrompt is true only with a session, so the history call is never made through a
        // null pointer.
        const bool unkept = emptyPrompt && session->history().lastCommandFailedTooLongToKeep();
        pane.showToast(tr(unkept ? failedTooLong : notReady));
        return;
    }
    const Entry entry = *last;
    if (session->publicOutputSource()->isExcluded(entry)) {
        pane.showToast(
            QCoreApplication::translate("OutputSecretWarning", OutputSecretWarning::hiddenText));
        return;
    }

    // The output is read here because the pane may be touched only on this thread; the pool task
    // gets its own copy.
    const std::string output = failedCommandOutput(pane, entry.command);
    const std::string workingFolder =
        session->history().currentDirectory().value_or(homeFolder(*session));
    const auto path = launchPath(*session);
    // A property never set reads as 0, so the first request is number 1. If the user asks again
    // while request 1 is searching, the property becomes 2 and the result of request 1 no longer
    // matches.
    const auto request = pane.property(requestProperty).toULongLong() + 1;
    pane.setProperty(requestProperty, QVariant::fromValue(request));
    // Listing the search path and the folders, and the rules, take the pane's thread no time.
    QThreadPool::globalInstance()->start([self = *this, view = QPointer<PaneView>(&pane),
                                          paneID = session->paneID(), entry, output,
                                          workingFolder, request,
                                          path = path ? std::optional<std::string>(*path)
                                                      : std::nullopt] {
        const auto known = OmbryLibrary::commandNames(path);
        // Refers to the task's own copy of the working folder, so it may be used only while this
        // task runs, as the proposal call below does.
        const auto lister = [&workingFolder](const std::string& directory) {
            return OmbryLibrary::directoryNames(directory, workingFolder);
        };
        auto proposal = OmbryLibrary::FixLastCommand::proposal(entry.command, *entry.exitCode,
                                                               output, known, lister);
        // The pane is looked at only on the main thread, where it is deleted.
        QMetaObject::invokeMethod(
            qApp,
            [self, view, paneID, entry, workingFolder, request, proposal = std::move(proposal)] {
                PaneView* target = paneForAnswer(view, paneID, entry);
                if (!target || target->property(requestProperty).toULongLong() != request) return;
                // Not null: paneForAnswer has just made the same cast with success.
                auto* session = dynamic_cast<OmbrySession*>(&target->session());
                // Another command ran meanwhile: the answer is about an older failure.
                if (session->history().lastCommand() != entry) return;
                if (proposal)
                    return self.confirmSuggestedFix(*target, proposal->command, proposal->reason);
                // Reached only when no rule gave a proposal.
                self.askModel(*target, workingFolder);
            },
            Qt::QueuedConnection);
    });
}

// Relies on its caller having just found that the session is an OmbrySession and that its last
// command is the failed one, with no return to the event loop in between. That is why the cast and
// entries.back() are used unchecked.
void FixLastCommandController::askModel(PaneView& pane, const std::string& workingFolder) const {
    auto* session = dynamic_cast<OmbrySession*>(&pane.session());
    const auto entries = session->history().entries();
    const Entry entry = entries.back();
    const auto* models = LocalAIActions::modelsOf(pane);
    const auto backend =
        models ? models->backend(OmbryLibrary::CommandModelTask::fixLastCommand) : std::nullopt;
    // A model sees only the pane's last public command (not run while private, not typed with a
    // leading space), with its output filtered like every output that leaves the terminal.
    const auto last = lastPublicCommandOutput(pane);
    // The last public command must be the failed command itself. If the failure was not public, an
    // older public command is not sent in its place; the user just gets the no-fix message.
    if (!backend || pane.isPrivate() || !last || last->first != entry) {
        pane.showToast(noFixMessage());
        return;
    }
    // The prompt is built from this filtered text, not from the output the rules were given.
    const auto filtered = OmbryLibrary::ModelInput::filteredOutput(
        OmbryLibrary::ModelText::lastCharacters(last->second, maximumOutputCharacters),
        entry.command, static_cast<std::int64_t>(maximumOutputCharacters));
    OmbryLibrary::CommandModelContext context;
    context.directoryName = LocalAIActions::lastPathComponent(workingFolder);
    // With 12 entries this starts at index 7 and adds 7 to 11, the failed command being the last
    // of them. With 3 entries it starts at 0; the size test keeps the unsigned subtraction from
    // wrapping around.
    for (std::size_t i = entries.size() > recentCommands ? entries.size() - recentCommands : 0;
         i < entries.size(); ++i)
        context.recent.push_back({entries[i].command, entries[i].exitCode});
    context.errorOutput = filtered.text;
    const std::string prompt = context.promptText(
        [](std::string_view text) { return TermPrivacy::Redactor::containsSecrets(text); });

    QPointer<PaneView> view(&pane);
    const std::string paneID = session->paneID();
    // The two paths differ in what comes back: this one yields a command with a reason, the other
    // plain text from which a command must first be picked.
    if (*backend == Backend::foundationModels) {
        pane.showToast(tr(askingSystem));
        answerOnMainThread<Fix>(models->systemFix(prompt, entry.command), &pane,
                                [self = *this, view, paneID, entry](Fix fix) {
                                    PaneView* target = paneForAnswer(view, paneID, entry);
                                    if (!target) return;
                                    if (!fix) return target->showToast(tr(systemFoundNothing));
                                    self.confirmSuggestedFix(*target, fix->first, fix->second);
                                });
        return;
    }
    // Every backend other than foundationModels takes this path, and the request below names mlx.
    pane.showToast(tr(askingLocal));
    answerOnMainThread<std::optional<std::string>>(
        models->text(Backend::mlx, localFeature, localInstructions(), prompt, localMaximumTokens),
        &pane, [self = *this, view, paneID, entry](std::optional<std::string> text) {
            PaneView* target = paneForAnswer(view, paneID, entry);
            if (!target) return;
            // No answer is treated as empty text, so it passes through the same checks as a real
            // one.
            const std::string candidate = localCandidate(text.value_or(""));
            // A carriage return kept in the candidate is a control character: refused.
            if (OmbryLibrary::hasControlCharacters(candidate) ||
                !OmbryLibrary::FixCommandModel::acceptedCommand(candidate, entry.command))
                return target->showToast(tr(localFoundNothing));
            // The local model is asked for a command only, so a fixed sentence stands where the
            // reason would be.
            self.confirmSuggestedFix(*target, candidate, tr(localReason).toStdString());
        });
}

}  // namespace Ombry
