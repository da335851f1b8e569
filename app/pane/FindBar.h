// The find bar: a small floating bar over the top-right corner of the focused pane that searches
// the pane's screen and scrollback for a piece of text (literally), shows how many matches there
// are and which is selected, and moves to older (Return, the down button, Find Next) or newer
// (Shift+Return, the up button, Find Previous) matches. It owns the pane's session search and
// hands it to the pane's renderer, which highlights the matches in view. A long scrollback is
// searched in steps: at most 64 per call, the rest on a 0.03-second timer, so typing stays
// responsive while the count grows. The tab makes, places and removes the bar. Main thread only.
#pragma once

#include <QFrame>
#include <QPointer>
#include <functional>
#include <memory>

#include "TermSession/session/SessionSearch.h"

class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;

namespace Ombry {

class PaneView;

class FindBar final : public QFrame {
    Q_OBJECT
  public:
    using Status = TermSession::SessionSearch::Status;
    static constexpr int stepBudget = TermSession::SessionSearch::stepBudget;
    static constexpr int continuationMilliseconds = 30;
    static constexpr int initialWidth = 340;
    static constexpr int initialHeight = 34;
    static constexpr int fieldWidth = 200;
    // The field is what shrinks on a narrow pane, down to this.
    static constexpr int minimumFieldWidth = 40;

    FindBar();
    ~FindBar() override;

    // Attaches to the pane (searching it for the field's text when the pane is new to the bar)
    // and gives the field the keyboard focus with its text selected.
    void present(PaneView* pane);
    // Detaches from the pane and ends the search; safe at any time.
    void endSearch();
    // The next older (backwards) or newer match.
    void move(bool backwards);
    // Forgets that a new query waits for its first match (the window's find commands).
    void dropFirstMatchSelection() { shouldSelectFirstMatch_ = false; }

    PaneView* pane() const;
    bool hasSearch() const { return search_ != nullptr; }
    bool continuationRunning() const;
    QLineEdit* field() const { return field_; }
    QString countText() const;
    // The bar's width and height on a wide pane.
    QSize fittingSize() const;
    // The count label's text for a status: "Refine search", empty for an empty field,
    // "<n> of <total>[+]" (an en dash when none is selected), "No results" or "…".
    static QString statusText(const Status& status, bool fieldEmpty);

    // Asks the host to close the bar (close button, Escape).
    std::function<void()> onClose;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void textChanged();
    void tick();
    void showStatus(const Status& status);
    void stopContinuation();

    QLineEdit* field_;
    QLabel* countLabel_;
    QToolButton* newer_;
    QToolButton* older_;
    QToolButton* close_;
    QPointer<PaneView> pane_;
    std::shared_ptr<TermSession::SessionSearch> search_;
    QTimer* pendingTimer_ = nullptr;
    bool shouldSelectFirstMatch_ = false;
};

}  // namespace Ombry
