// Watching a pane's surface for a person's input.
#include "app/tabs/PaneInputWitness.h"

#include <QMouseEvent>

#include "app/pane/PaneView.h"

namespace Ombry {

PaneInputWitness::PaneInputWitness(PaneView* pane) : QObject(pane) {
    setObjectName(QStringLiteral("PaneInputWitness"));
    pane->surface()->installEventFilter(this);
}

void PaneInputWitness::watch(PaneView* pane) {
    if (!pane->findChild<PaneInputWitness*>(QString(), Qt::FindDirectChildrenOnly))
        new PaneInputWitness(pane);
}

bool PaneInputWitness::sawInput(const PaneView* pane) {
    const auto* witness = pane->findChild<PaneInputWitness*>(QString(), Qt::FindDirectChildrenOnly);
    return !witness || witness->sawInput_;
}

bool PaneInputWitness::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::InputMethod:
        case QEvent::Drop:
            sawInput_ = true;
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton) sawInput_ = true;
            break;
        default:
            break;
    }
    return false;
}

}  // namespace Ombry
