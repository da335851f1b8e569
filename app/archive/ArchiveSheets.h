// What the archive sheets share: an alert whose accessory view holds the name field (and more),
// whose Return and Escape answer the first button and whose acting button has no key, attached
// to a terminal window as a sheet; the failure alert; work off the main thread. Each shows through
// the archive prompts it is given. Main thread only.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <functional>

#include "app/archive/ArchivePrompts.h"

class QLineEdit;
class QPushButton;

namespace Ombry {

class PaneView;
class TerminalWindow;

namespace ArchiveSheets {

inline constexpr int nameFieldWidth = 300;
inline constexpr int nameFieldHeight = 24;

struct NameSheet {
    QMessageBox* alert = nullptr;
    QLineEdit* name = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* act = nullptr;
};

// An editable name field with the initial text and the accessibility label "Archive name".
QLineEdit* makeNameField(const QString& initialText);
// The alert: message, informative text, the accessory above the buttons, the first button
// cancelTitle (default and escape), the second actTitle without default.
NameSheet makeNameSheet(const QString& message, const QString& informative, QWidget* accessory,
                        QLineEdit* name, const QString& cancelTitle, const QString& actTitle);
// Attaches the alert to the window as a sheet; acting runs once the sheet has closed and gets
// the name field's text.
void present(TerminalWindow& window, const NameSheet& sheet,
             std::function<void(const QString& name)> acting,
             const SessionArchiveActions::ArchivePrompts& prompts);

// The failure's sentence as an alert, when the window still exists, is visible and has no sheet.
void alertFailure(QPointer<TerminalWindow> window, const std::exception_ptr& failure,
                  const SessionArchiveActions::ArchivePrompts& prompts);
// The window's focused pane when it is still in the window.
PaneView* focusedPane(TerminalWindow* window);
// Whether the pane is still in the window's tab.
bool isInWindow(PaneView* pane, TerminalWindow* window);

}  // namespace ArchiveSheets
}  // namespace Ombry
