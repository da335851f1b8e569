// What the review sheets in front of the prompt and the library share: a sheet attached to a
// terminal window until it finishes, and the review alert whose accessory shows the text to be
// taken (read-only, monospaced), whose Return answers "Cancel" and whose acting button has no
// key equivalent.
#pragma once

#include <QMessageBox>
#include <QPushButton>
#include <QString>

namespace Ombry {

class TabbedWindow;

namespace PromptSheets {

inline constexpr int accessoryWidth = 490;
inline constexpr int accessoryHeight = 210;

// Attaches the dialog as the window's sheet, deleted and detached when it finishes.
void showAsSheet(TabbedWindow& window, QDialog* sheet);

struct ReviewAlert {
    QMessageBox* alert;
    QPushButton* cancel;
    QPushButton* act;
};
// The texts are already looked up.
ReviewAlert makeReviewAlert(const QString& message, const QString& information,
                            const QString& shownText, const QString& accessibleName,
                            const QString& cancelTitle, const QString& actTitle);

// An information alert with one button, title as its message.
QMessageBox* makeInformationAlert(const QString& title, const QString& message,
                                  const QString& buttonTitle);

}  // namespace PromptSheets
}  // namespace Ombry
