// The gate, the per-frame proposal, the paint check, the key hook and the QA trace.
#include "app/pane/GhostTextPrediction.h"

#include <QApplication>
#include <QKeyEvent>
#include <QUuid>
#include <QtDebug>
#include <chrono>
#include <cstdlib>
#include <variant>

#include "OmbryLibrary/ai/CommandModelContext.h"
#include "OmbryLibrary/ai/LocalModelController.h"
#include "OmbryLibrary/prediction/PredictionRanker.h"
#include "ai-core/base/UnicodeText.h"
#include "app/ai/MainThreadAnswer.h"
#include "app/pane/LocalAIActions.h"
#include "app/pane/PaneSurfaceView.h"
#include "app/pane/PaneView.h"
#include "app/profile/AppDefaults.h"
#include "app/profile/AppValidationProfile.h"
#include "app/session/OmbrySession.h"
#include "app/session/PaneEffects.h"

namespace Ombry {
namespace {

// The environment is read on the first call and the answer kept for the life of the process, so
// setting the variable later has no effect. Both the validation profile and a value of exactly "1"
// are needed.
bool tracingOn() {
    static const bool on = [] {
        const char* value = std::getenv("OMBRY_QA_GHOST_TRACE");
        return AppValidationProfile::active() != nullptr && value && std::string_view(value) == "1";
    }();
    return on;
}

// "prediction.enabled": off only when it holds a Bool false.
bool predictionEnabled() {
    const auto value = AppDefaults::shared().object("prediction.enabled");
    return !(value && std::holds_alternative<bool>(*value) && !std::get<bool>(*value));
}

double secondsSince1970() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

QString reading(const char* text) {
    return QCoreApplication::translate("TerminalReading", text);
}

// The editable part of the line: what follows the lines already entered.
std::string editablePart(const ShellBufferSnapshot& input) {
    // A negative count is taken as zero. With the text "for x\nls" and a count of 6, the part kept
    // is "ls"; a count at or past the end gives an empty string before substr could throw.
    const auto cut =
        static_cast<std::size_t>(std::max<std::int64_t>(input.continuationUTF8Count, 0));
    if (cut >= input.text.size()) return {};
    return input.text.substr(cut);
}

// Decides whether a dismissal still holds. Just these five fields are compared, so a difference
// elsewhere in the snapshot does not bring the suggestion back, while a moved cursor or one more
// letter does.
bool sameLine(const ShellBufferSnapshot& a, const ShellBufferSnapshot& b) {
    return a.reportingID == b.reportingID && a.prompt == b.prompt &&
           a.cursorUTF8Offset == b.cursorUTF8Offset &&
           a.continuationUTF8Count == b.continuationUTF8Count && a.text == b.text;
}

}  // namespace

// The pane is the QObject parent: it deletes the prediction, and of() finds it as a direct child.
// The other methods dereference session_ without testing it, so the pane's shared session must be
// an OmbrySession.
GhostTextPrediction::GhostTextPrediction(
    PaneView& pane, PaneSurfaceView& view, std::shared_ptr<OmbryLibrary::PredictionRanker> ranker,
    std::shared_ptr<OmbryLibrary::LocalModelController> localModel)
    : QObject(&pane),
      pane_(pane),
      session_(std::dynamic_pointer_cast<OmbrySession>(pane.model().sharedSession())),
      view_(&view),
      ranker_(std::move(ranker)),
      localModel_(std::move(localModel)) {
    // One start gives one askModel call. requestModelSuggestion stops and restarts the timer for a
    // new line, so fast typing keeps putting the question off.
    modelDelay_.setSingleShot(true);
    modelDelay_.setInterval(modelDelay);
    connect(&modelDelay_, &QTimer::timeout, this, [this] { askModel(); });
}

GhostTextPrediction::~GhostTextPrediction() {
    modelTask_.cancel();
}

void GhostTextPrediction::install(PaneView& pane,
                                  std::shared_ptr<OmbryLibrary::PredictionRanker> ranker,
                                  std::shared_ptr<OmbryLibrary::LocalModelController> localModel) {
    auto* session = dynamic_cast<OmbrySession*>(&pane.session());
    auto* view = qobject_cast<PaneSurfaceView*>(pane.surface());
    if (!session || !view || !session->commandSuggestionQAEnabled() || !ranker) return;
    auto* prediction =
        new GhostTextPrediction(pane, *view, std::move(ranker), std::move(localModel));
    // The hooks below are stored in the view and the pane, not in the prediction, so they hold a
    // weak pointer and answer "nothing" or "not handled" once it is gone.
    QPointer<GhostTextPrediction> weak(prediction);
    view->viewportSuggestionProvider = [weak]() -> std::optional<TermRender::ViewportSuggestion> {
        return weak ? weak->suggestion() : std::nullopt;
    };
    view->onViewportSuggestionPresented = [weak](const std::optional<std::string>& id) {
        if (weak) weak->presented(id);
    };
    pane.ghostTextKeys = [weak](QKeyEvent& event) { return weak && weak->handleKey(event); };
}

void GhostTextPrediction::installWithdrawal(PaneEffects& effects) {
    effects.withdrawGhostText = [](PaneView& pane) {
        if (auto* found = GhostTextPrediction::of(pane)) found->withdraw();
    };
}

GhostTextPrediction* GhostTextPrediction::of(const PaneView& pane) {
    return pane.findChild<GhostTextPrediction*>(QString(), Qt::FindDirectChildrenOnly);
}

// The first match wins, so the order of the tests decides which phase the trace shows.
// suggestion() asks this for a new frame and handleKey() asks again at the key press, because
// focus, privacy or the prompt may have changed since the text was painted.
std::optional<GhostTextPhase> GhostTextPrediction::gate() const {
    auto& session = *session_;
    if (!session.commandSuggestionQAEnabled()) return GhostTextPhase::disabled;
    if (session.remote()) return GhostTextPhase::privacy;
    if (session.privacyState().stamp().isPrivate) return GhostTextPhase::privacy;
    if (AppDefaults::shared().boolean("secureKeyboardEntry").value_or(false))
        return GhostTextPhase::privacy;
    if (!view_) return GhostTextPhase::focus;
    if (view_->hasComposition()) return GhostTextPhase::composition;
    QWidget* window = view_->window();
    if (!window || !window->isActiveWindow() || QApplication::focusWidget() != view_.data())
        return GhostTextPhase::focus;
    if (!pane_.model().atPrompt) return GhostTextPhase::prompt;
    if (session.isAlternateScreenActive()) return GhostTextPhase::prompt;
    if (session.selectionText()) return GhostTextPhase::selection;
    if (session.screenshotModeOn()) return GhostTextPhase::selection;
    // Set by accept() until the shell's result has come back to the main thread. Without it a new
    // proposal could be built on a line that is about to be replaced.
    if (state_.editing) return GhostTextPhase::editChannel;
    if (session.shellEditAvailability() != TermShell::ShellEditChannel::Availability::ready)
        return GhostTextPhase::editChannel;
    if (!predictionEnabled()) return GhostTextPhase::disabled;
    return std::nullopt;
}

// Asks for no frame, because suggestion() calls it while a frame is being started and a request
// there would lead to frame after frame. Clearing presented makes handleKey() refuse until a new
// proposal has been reported as painted.
void GhostTextPrediction::quietWithdrawal() {
    if (state_.pending) state_.pending->permit->revoke();
    state_.pending.reset();
    state_.presented.reset();
}

void GhostTextPrediction::withdraw() {
    if (!state_.pending) return;
    quietWithdrawal();
    if (view_) view_->requestRender();
}

void GhostTextPrediction::trace(GhostTextPhase phase) {
    if (!tracingOn()) return;
    // A phase equal to the last one traced is dropped, so a pane that stays unfocused for a
    // thousand frames writes one line. Phases that alternate do use up the limit.
    if (state_.lastTracedPhase == phase || state_.traceCount >= GhostTextState::maximumTraceLines)
        return;
    state_.lastTracedPhase = phase;
    ++state_.traceCount;
    qInfo().noquote() << QString::fromUtf8(traceFormat).arg(QString::fromUtf8(rawValue(phase)));
}

std::optional<OmbryLibrary::GhostTextCandidate> GhostTextPrediction::rankedCandidate(
    const ShellBufferSnapshot& snapshot) {
    OmbryLibrary::PredictionContext context;
    context.cwd = session_->currentDirectory();
    context.now = secondsSince1970();
    // The ranker's order is kept: the first prediction that make() turns into a candidate for this
    // text and cursor wins, and those that give none are passed over.
    for (const auto& prediction : ranker_->predictions(snapshot.text, context, rankerLimit)) {
        if (auto candidate = OmbryLibrary::GhostTextCandidate::make(
                snapshot.text, snapshot.cursorUTF8Offset, prediction.command))
            return candidate;
    }
    return std::nullopt;
}

// Runs the gate, then the snapshot, dismissal and cursor tests, and after them looks for text: the
// pending proposal, the ranker, the model's stored answer. A failed test goes through stop, which
// revokes what was pending, so an old proposal does not outlive the conditions it was made under.
std::optional<TermRender::ViewportSuggestion> GhostTextPrediction::suggestion() {
    // Done before the gate, which returns early for a private session and would leave the
    // dismissed command line stored.
    if (session_->privacyState().stamp().isPrivate) state_.dismissedInput.reset();
    const auto stop = [&](GhostTextPhase phase) -> std::optional<TermRender::ViewportSuggestion> {
        quietWithdrawal();
        trace(phase);
        return std::nullopt;
    };
    if (const auto phase = gate()) return stop(*phase);
    const auto snapshot = session_->shellBufferSnapshot();
    if (!snapshot) return stop(GhostTextPhase::observation);
    bool dismissed = false;
    if (state_.dismissedInput) {
        // The dismissal ends with the first frame that sees a different line. Typing a letter and
        // deleting it again can therefore bring the same suggestion back.
        dismissed = sameLine(*state_.dismissedInput, *snapshot);
        if (!dismissed) state_.dismissedInput.reset();
    }
    // The suffix is drawn at the cursor and appended to the buffer on acceptance, so text after
    // the cursor rules it out.
    if (dismissed || !snapshot->cursorAtEnd()) return stop(GhostTextPhase::cursorOrDismissal);
    const auto cursor = view_->renderedCursorPosition();
    if (!cursor) return stop(GhostTextPhase::renderCursor);
    // An unchanged line and cursor get the same render with the same id. A fresh id would no
    // longer match the one in presented, and the accepting keys would be refused until the next
    // report; it also spares running the ranker again.
    if (state_.pending && state_.pending->input == *snapshot &&
        state_.pending->render.cursor == *cursor)
        return state_.pending->render;
    quietWithdrawal();

    auto candidate = rankedCandidate(*snapshot);
    // The model's answer counts only for exactly this snapshot and only when history gave nothing.
    // It is a suffix, so it is joined to the line first: "git st" and "atus" become "git status",
    // the whole-command form that ranker predictions have too.
    if (!candidate && state_.model && state_.model->first == *snapshot && state_.model->second) {
        candidate = OmbryLibrary::GhostTextCandidate::make(
            snapshot->text, snapshot->cursorUTF8Offset, snapshot->text + *state_.model->second);
    }
    if (!candidate) {
        // Nothing is returned for this frame. When an answer arrives, modelAnswered() requests
        // another frame, which comes back through here and finds it in state_.model.
        requestModelSuggestion(*snapshot);
        trace(GhostTextPhase::noPrediction);
        return std::nullopt;
    }
    auto permit = std::make_shared<PaintPermit>();
    TermRender::ViewportSuggestion render;
    render.text = candidate->suffix;
    render.cursor = *cursor;
    render.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    // The check and the pending proposal share one permit, which is how quietWithdrawal() reaches
    // a frame that already holds a copy of this render.
    render.isCurrent = paintCheck(permit, *snapshot);
    state_.pending = GhostTextProposal{*snapshot, std::move(*candidate), render, permit};
    trace(GhostTextPhase::proposal);
    return render;
}

// The returned function captures values and a weak session, not this, since it runs off the main
// thread and may be called after the prediction is gone. The weak pointer also keeps a waiting
// frame from prolonging the session's life.
std::function<bool()> GhostTextPrediction::paintCheck(const std::shared_ptr<PaintPermit>& permit,
                                                      const ShellBufferSnapshot& snapshot) {
    const TermMux::SessionPrivacyStamp stamp = session_->privacyState().stamp();
    std::weak_ptr<OmbrySession> weakSession = session_;
    return [permit, weakSession, stamp, snapshot] {
        if (!permit->permitted()) return false;
        const auto session = weakSession.lock();
        if (!session || stamp.isPrivate) return false;
        const auto now = session->privacyState().stamp();
        // The generation is compared as well as the flag, so a stamp from another generation fails
        // even if the session is not private at this moment.
        if (now.isPrivate || now.generation != stamp.generation) return false;
        const auto current = session->shellBufferSnapshot();
        return current && *current == snapshot;
    };
}

void GhostTextPrediction::requestModelSuggestion(const ShellBufferSnapshot& snapshot) {
    // The same line comes here again with later frames. Returning before the timer is touched lets
    // the delay run out; otherwise steady redrawing would keep restarting it.
    if (state_.model && state_.model->first == snapshot) return;
    modelDelay_.stop();
    modelTask_.cancel();
    state_.model.reset();
    // "g" is not sent, "gi" is. These returns, and the one for a model that is not ready, leave
    // state_.model empty, so the same line is tested again on a later frame and can be asked about
    // once the model is ready.
    if (VarekAICore::graphemeCount(snapshot.text) <= 1 ||
        snapshot.text.find('\n') != std::string::npos)
        return;
    if (!localModel_ ||
        localModel_->refreshState().kind != OmbryLibrary::LocalModelController::State::Case::ready)
        return;
    // In flight from now on: each input is sent at most once, whatever the answer.
    state_.model.emplace(snapshot, std::nullopt);
    modelDelay_.start();
}

void GhostTextPrediction::askModel() {
    if (!state_.model || state_.model->second) return;
    const ShellBufferSnapshot snapshot = state_.model->first;
    const auto directory = session_->currentDirectory();
    OmbryLibrary::CommandModelContext context;
    context.directoryName = LocalAIActions::lastPathComponent(directory.value_or("~"));
    const auto entries = session_->history().entries();
    // With 12 entries the loop starts at 7, with 3 at 0. The comparison comes first because the
    // unsigned subtraction would wrap for a short history.
    const std::size_t first =
        entries.size() > modelRecentCommands ? entries.size() - modelRecentCommands : 0;
    for (std::size_t i = first; i < entries.size(); ++i)
        context.recent.push_back({entries[i].command, entries[i].exitCode});
    context.line = snapshot.text;
    QPointer<GhostTextPrediction> self(this);
    // The task is kept so that a request for another line, or the destructor, can cancel it.
    modelTask_ = answerOnMainThread<std::optional<std::string>>(
        localModel_->inlineCompletion(snapshot.text, std::move(context)), this,
        [self, snapshot](std::optional<std::string> suffix) {
            if (self) self->modelAnswered(snapshot, std::move(suffix));
        });
}

void GhostTextPrediction::modelAnswered(const ShellBufferSnapshot& snapshot,
                                        std::optional<std::string> suffix) {
    // An answer to an earlier line is dropped. An empty answer leaves the recorded line in place,
    // which stops requestModelSuggestion() from asking about it again.
    if (!state_.model || state_.model->first != snapshot || !suffix) return;
    state_.model->second = std::move(suffix);
    if (view_) view_->requestRender();
}

// The id names what the last frame painted, or is empty if it painted none. handleKey() compares
// it with the pending render, so a key takes just the text that was on screen.
void GhostTextPrediction::presented(const std::optional<std::string>& id) {
    state_.presented = id;
    if (id) trace(GhostTextPhase::presented);
}

// Returns true only when the key accepted a suggestion. The line, the cursor and the gate are
// checked afresh, because the shell may have moved on since the frame was painted.
bool GhostTextPrediction::handleKey(const QKeyEvent& event) {
    if (!state_.pending) return false;
    const auto& pending = *state_.pending;
    if (!state_.presented || *state_.presented != pending.render.id) return false;
    if (gate()) return false;
    const auto snapshot = session_->shellBufferSnapshot();
    if (!snapshot || *snapshot != pending.input) return false;
    if (!view_ || view_->renderedCursorPosition() != pending.render.cursor) return false;
    // Other modifier bits are masked out, such as the keypad flag Qt sets for arrow keys on macOS;
    // with it, a plain Right would not equal NoModifier.
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() &
        (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (event.key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        // Copied before the withdrawal, since pending refers into state_.pending and is dangling
        // after the reset. Escape is reported as not handled even though it dismissed the text.
        state_.dismissedInput = pending.input;
        quietWithdrawal();
        view_->requestRender();
        return false;
    }
    std::string insert;
    if ((event.key() == Qt::Key_Right || event.key() == Qt::Key_End) &&
        modifiers == Qt::NoModifier) {
        insert = pending.candidate.suffix;
    } else if (event.key() == Qt::Key_Right && modifiers == Qt::AltModifier) {
        // Only the next word goes in. The rest can be proposed anew once the shell reports the
        // longer line.
        insert = OmbryLibrary::GhostTextCandidate::nextWord(pending.candidate.suffix);
    } else {
        return false;
    }
    // Asked last, when the key is known to be an accepting one; a refusal leaves the proposal
    // pending.
    if (!view_->admitUserInput()) return false;
    accept(insert);
    return true;
}

// Needs a pending proposal. The input is copied because the withdrawal drops it, and the edit
// replaces the whole editable part: "gi" with the insert "t status" is sent as "git status".
void GhostTextPrediction::accept(const std::string& insert) {
    const ShellBufferSnapshot input = state_.pending->input;
    const std::string buffer = editablePart(input) + insert;
    state_.editing = true;
    quietWithdrawal();
    view_->requestRender();
    QPointer<GhostTextPrediction> self(this);
    session_->applyShellEdit(
        input, buffer, std::nullopt, {}, [self](TermShell::ShellEditResult result) {
            // The result is handled in a queued call on the application object's thread, where
            // self is tested again because the pane may have closed in the meantime.
            QMetaObject::invokeMethod(
                qApp,
                [self, result] {
                    if (!self) return;
                    self->state_.editing = false;
                    if (self->view_) self->view_->requestRender();
                    // A refused or unsent edit gets one toast and an uncertain one another, as the
                    // text may have arrived; other results stay silent.
                    if (std::holds_alternative<TermShell::ShellEditResult::Refusal>(result.value) ||
                        std::holds_alternative<TermShell::ShellEditResult::NotSent>(result.value)) {
                        self->pane_.showToast(reading(notInsertedToast));
                    } else if (std::holds_alternative<TermShell::ShellEditResult::Uncertain>(
                                   result.value)) {
                        self->pane_.showToast(reading(unconfirmedToast));
                    }
                },
                Qt::QueuedConnection);
        });
}

}  // namespace Ombry
