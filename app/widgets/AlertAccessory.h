// An accessory view in a message box, between its texts and its buttons. The box builds its grid
// anew when its icon or style changes (attaching it as a sheet to a styled window does), and
// drops the accessory from it: the accessory is put back each time and the box sized to fit.
#pragma once

class QMessageBox;
class QWidget;

namespace Ombry {

void addAlertAccessory(QMessageBox& alert, QWidget* view);

}  // namespace Ombry
