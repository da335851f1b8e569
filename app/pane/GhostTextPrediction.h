// Ghost-text prediction of one pane: while the user types at a ready prompt of an integrated
// shell, the likely rest of the command from the history's ranker, drawn by the renderer after
// the cursor; Right or End takes it whole and Alt+Right one word, through the shell edit
// channel; Escape dismisses it. Active only in panes whose session has the QA suggestion flag.
// Invariants: a proposal is pending only with a live paint permit; every withdrawal revokes the
// permit before the proposal is dropped, so a frame already being built cannot paint it; the
// paint check alone runs off the main thread. Main thread otherwise.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "app/pane/GhostTextState.h"

class QKeyEvent;

namespace OmbryLibrary {
class PredictionRanker;
}

namespace Ombry {

class OmbrySession;
class PaneSurfaceView;
class PaneView;

// The local model's inline completion as ghost text sees it.
class GhostTextModel {
  public:
    virtual ~GhostTextModel() = default;
    // Refreshes and answers whether the model can complete a line now.
    virtual bool refreshReady() = 0;
};

class GhostTextPrediction final : public QObject {
    Q_OBJECT
  public:
    static constexpr int rankerLimit = 4;
    static constexpr const char* notInsertedToast =
        "Suggestion not inserted. The prompt changed or is unavailable.";
    static constexpr const char* unconfirmedToast =
        "Check the command line before continuing. The shell did not confirm the edit.";
    static constexpr const char* traceFormat = "Ombry isolated QA ghost text: %1";

    // Installs the feature on a pane whose session has the QA flag and whose surface is a pane
    // surface view; does nothing otherwise. The ranker is the history's.
    static void install(PaneView& pane, std::shared_ptr<OmbryLibrary::PredictionRanker> ranker);
    // The pane's prediction, null when none was installed.
    static GhostTextPrediction* of(const PaneView& pane);
    // The local model used by every pane; none here reports ready.
    static std::shared_ptr<GhostTextModel>& localModel();

    // The first reason why no suggestion may exist now; none when the pane is eligible.
    std::optional<GhostTextPhase> gate() const;
    // Called for every frame the view starts to render.
    std::optional<TermRender::ViewportSuggestion> suggestion();
    void presented(const std::optional<std::string>& id);
    bool handleKey(const QKeyEvent& event);
    // Drops a pending proposal and asks for a frame.
    void withdraw();

    const GhostTextState& state() const { return state_; }

  private:
    GhostTextPrediction(PaneView& pane, PaneSurfaceView& view,
                        std::shared_ptr<OmbryLibrary::PredictionRanker> ranker);
    void quietWithdrawal();
    void trace(GhostTextPhase phase);
    void requestModelSuggestion(const ShellBufferSnapshot& snapshot);
    std::optional<OmbryLibrary::GhostTextCandidate> rankedCandidate(
        const ShellBufferSnapshot& snapshot);
    std::function<bool()> paintCheck(const std::shared_ptr<PaintPermit>& permit,
                                     const ShellBufferSnapshot& snapshot);
    void accept(const std::string& insert);

    PaneView& pane_;
    std::shared_ptr<OmbrySession> session_;
    QPointer<PaneSurfaceView> view_;
    std::shared_ptr<OmbryLibrary::PredictionRanker> ranker_;
    GhostTextState state_;
};

}  // namespace Ombry
