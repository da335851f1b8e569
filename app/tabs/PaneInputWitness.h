// Notes on the workspace pane when a person gives its view input (a key, composed text, a drop or
// a middle-click paste on its surface; WorkspacePane::receivedInput), so layout undo never ends a
// pane someone typed into. Main thread only.
#pragma once

#include <QObject>

namespace Ombry {

class PaneView;

class PaneInputWitness final : public QObject {
    Q_OBJECT
  public:
    // Starts watching the pane's surface (once per pane view).
    static void watch(PaneView* pane);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    explicit PaneInputWitness(PaneView* pane);
    PaneView* pane_;
};

}  // namespace Ombry
