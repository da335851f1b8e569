// Notes whether a person ever gave a pane input (a key, composed text, a drop
// or a middle-click paste on its surface), so layout undo never ends a pane someone typed into.
// Main thread only.
#pragma once

#include <QObject>

namespace Ombry {

class PaneView;

class PaneInputWitness final : public QObject {
    Q_OBJECT
  public:
    // Starts watching the pane's surface (once per pane).
    static void watch(PaneView* pane);
    // True when input reached the pane since watch(), or when it was never watched.
    static bool sawInput(const PaneView* pane);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    explicit PaneInputWitness(PaneView* pane);
    bool sawInput_ = false;
};

}  // namespace Ombry
