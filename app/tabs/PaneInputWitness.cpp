// Watching a pane's surface for a person's input.
#include "app/tabs/PaneInputWitness.h"

#include <QMouseEvent>

#include "app/pane/PaneView.h"

namespace Ombry {

// Filters the events of the pane's surface and sets receivedInput on its model, letting each event
// through.
PaneInputWitness::PaneInputWitness(PaneView* pane) : QObject(pane), pane_(pane) {
    setObjectName(QStringLiteral("PaneInputWitness"));
    pane->surface()->installEventFilter(this);
}

void PaneInputWitness::watch(PaneView* pane) {
    // The constructor makes the witness a direct child of the pane, which is how a second call
    // finds it and adds nothing.
    if (!pane->findChild<PaneInputWitness*>(QString(), Qt::FindDirectChildrenOnly))
        new PaneInputWitness(pane);
}

bool PaneInputWitness::eventFilter(QObject*, QEvent* event) {
    bool input = false;
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::InputMethod:
        case QEvent::Drop:
            input = true;
            break;
        case QEvent::MouseButtonRelease:
            input = static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton;
            break;
        default:
            break;
    }
    // The flag is only ever set here, and a view without a model is skipped.
    if (input && pane_->hasModel()) pane_->model().receivedInput = true;
    return false;
}

}  // namespace Ombry
