#include "app/widgets/AlertAccessory.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <algorithm>

namespace Ombry {
namespace {

// Puts the view above the buttons when the box's grid does not hold it; true when it did.
bool placeAccessory(QMessageBox& alert, QWidget* view) {
    auto* grid = qobject_cast<QGridLayout*>(alert.layout());
    auto* buttons = alert.findChild<QDialogButtonBox*>();
    if (!grid || !buttons || grid->indexOf(view) >= 0) return false;
    grid->removeWidget(buttons);
    grid->addWidget(view, grid->rowCount(), 0, 1, grid->columnCount());
    grid->addWidget(buttons, grid->rowCount(), 0, 1, grid->columnCount());
    return true;
}

// The box fixes its own size from its grid; after the accessory came back it fits it again.
void fitToGrid(QMessageBox& alert) {
    QLayout* grid = alert.layout();
    grid->activate();
    const int width = std::max(alert.width(), grid->totalMinimumSize().width());
    const int height = grid->hasHeightForWidth() ? grid->totalHeightForWidth(width)
                                                 : grid->totalMinimumSize().height();
    alert.setFixedSize(width, std::max(height, grid->totalMinimumSize().height()));
}

class AccessoryKeeper final : public QObject {
  public:
    AccessoryKeeper(QMessageBox& alert, QWidget* view) : QObject(&alert), view_(view) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) {
            auto& alert = static_cast<QMessageBox&>(*watched);
            if (view_ && placeAccessory(alert, view_)) fitToGrid(alert);
        }
        return false;
    }

  private:
    QPointer<QWidget> view_;
};

}  // namespace

void addAlertAccessory(QMessageBox& alert, QWidget* view) {
    placeAccessory(alert, view);
    alert.installEventFilter(new AccessoryKeeper(alert, view));
}

}  // namespace Ombry
