// Ghost-text prediction of one pane: while the user types at a ready prompt of an integrated
// shell, the likely rest of the command from the history's ranker, or else from the local model
// once the line has rested a moment (each line asked once), drawn by the renderer after
// the cursor; Right or End takes it whole and Alt+Right one word, through the shell edit
// channel; Escape dismisses it. Active only in panes whose session has the QA suggestion flag.
// Invariants: a proposal is pending only with a live paint permit; every withdrawal revokes the
// permit before the proposal is dropped, so a frame already being built cannot paint it; the
// paint check alone runs off the main thread. Main thread otherwise.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/pane/GhostTextState.h"
#include "platform/async/Task.h"

class QKeyEvent;

namespace OmbryLibrary {
class LocalModelController;
class PredictionRanker;
}

namespace Ombry {

class OmbrySession;
class PaneSurfaceView;
struct PaneEffects;
class PaneView;

class GhostTextPrediction final : public QObject {
    Q_OBJECT
  public:
    static constexpr int rankerLimit = 4;
    static constexpr const char* notInsertedToast =
        "Suggestion not inserted. The prompt changed or is unavailable.";
    static constexpr const char* unconfirmedToast =
        "Check the command line before continuing. The shell did not confirm the edit.";
    static constexpr const char* traceFormat = "Ombry isolated QA ghost text: %1";
    // The pause after a line changes before the local model is asked about it.
    static constexpr std::chrono::milliseconds modelDelay{150};
    static constexpr std::size_t modelRecentCommands = 5;

    // Installs the feature on a pane whose session has the QA flag and whose surface is a pane
    // surface view; does nothing otherwise. The ranker is the history's; the local model, when
    // given, completes lines the history has nothing for.
    static void install(PaneView& pane, std::shared_ptr<OmbryLibrary::PredictionRanker> ranker,
                        std::shared_ptr<OmbryLibrary::LocalModelController> localModel);
    // The pane's prediction, null when none was installed.
    static GhostTextPrediction* of(const PaneView& pane);
    // A started command withdraws the pane's shown proposal.
    static void installWithdrawal(PaneEffects& effects);

    // The first reason why no suggestion may exist now; none when the pane is eligible.
    std::optional<GhostTextPhase> gate() const;
    // Called for every frame the view starts to render.
    std::optional<TermRender::ViewportSuggestion> suggestion();
    void presented(const std::optional<std::string>& id);
    bool handleKey(const QKeyEvent& event);
    ~GhostTextPrediction() override;
    // Drops a pending proposal and asks for a frame.
    void withdraw();

    const GhostTextState& state() const { return state_; }

  private:
    GhostTextPrediction(PaneView& pane, PaneSurfaceView& view,
                        std::shared_ptr<OmbryLibrary::PredictionRanker> ranker,
                        std::shared_ptr<OmbryLibrary::LocalModelController> localModel);
    void quietWithdrawal();
    void trace(GhostTextPhase phase);
    void requestModelSuggestion(const ShellBufferSnapshot& snapshot);
    // After the delay: the model's completion of the line, unless another line was asked for.
    void askModel();
    void modelAnswered(const ShellBufferSnapshot& snapshot, std::optional<std::string> suffix);
    std::optional<OmbryLibrary::GhostTextCandidate> rankedCandidate(
        const ShellBufferSnapshot& snapshot);
    std::function<bool()> paintCheck(const std::shared_ptr<PaintPermit>& permit,
                                     const ShellBufferSnapshot& snapshot);
    void accept(const std::string& insert);

    PaneView& pane_;
    std::shared_ptr<OmbrySession> session_;
    QPointer<PaneSurfaceView> view_;
    std::shared_ptr<OmbryLibrary::PredictionRanker> ranker_;
    std::shared_ptr<OmbryLibrary::LocalModelController> localModel_;
    GhostTextState state_;
    QTimer modelDelay_;
    OmbryAsync::Task modelTask_;
};

}  // namespace Ombry
