/*
 * Builds a snapshot or failure dialog and hangs it on a tabbed window as its attached sheet. Both
 * kinds go through beginSheet, which makes the dialog delete itself on closing and free the
 * window's place for a sheet. Only the snapshot is remembered in sheet_, so dismiss leaves a
 * failure box alone.
 */
#include "app/tmux/TmuxPaneSnapshotViewer.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/tabgroup/TabbedWindow.h"

namespace Ombry {
namespace {

QPlainTextEdit* snapshotText(const std::string& text) {
    auto* view = new QPlainTextEdit;
    view->setReadOnly(true);
    view->setFixedSize(TmuxPaneSnapshotViewer::textSize);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(TmuxPaneSnapshotViewer::textPointSize);
    font.setWeight(QFont::Normal);
    view->setFont(font);
    // The vertical inset comes first, as style sheets expect: 8px above and below, 10px left and
    // right.
    view->setStyleSheet(QStringLiteral("QPlainTextEdit { padding: %1px %2px; }")
                            .arg(TmuxPaneSnapshotViewer::textInsetY)
                            .arg(TmuxPaneSnapshotViewer::textInsetX));
    view->setAccessibleName(QStringLiteral("Read-only tmux pane text"));
    // Plain text keeps any markup in the pane's output as literal characters.
    view->setPlainText(QString::fromStdString(text));
    view->moveCursor(QTextCursor::Start);
    return view;
}

// Attaches the sheet to the window, detaches it when it ends, and opens it.
void beginSheet(QDialog* sheet, TabbedWindow& window) {
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TabbedWindow> weakWindow = &window;
    QObject::connect(sheet, &QDialog::finished, sheet, [sheet, weakWindow] {
        // The window may be gone by now or hold another sheet, which must stay attached. After end
        // has detached the sheet, this does nothing.
        if (weakWindow && weakWindow->attachedSheet() == sheet) weakWindow->attachSheet(nullptr);
    });
    window.attachSheet(sheet);
    sheet->open();
}

}  // namespace

void TmuxPaneSnapshotViewer::show(const std::string& text, TabbedWindow& window) {
    // Tested before dismiss, so a refused call leaves a snapshot on another window open. A second
    // snapshot for the same window is refused too, not refreshed.
    if (window.attachedSheet()) return;
    if (sheet_) dismiss();
    auto* sheet = new QDialog;
    auto* layout = new QVBoxLayout(sheet);
    auto* message = new QLabel(QStringLiteral("tmux Pane Snapshot"));
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    layout->addWidget(message);
    layout->addWidget(new QLabel(QStringLiteral("Visible text at the time of capture.")));
    layout->addWidget(snapshotText(text));
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, sheet, &QDialog::accept);
    layout->addWidget(buttons);
    sheet_ = sheet;
    sheetWindow_ = &window;
    beginSheet(sheet, window);
}

void TmuxPaneSnapshotViewer::showFailure(TabbedWindow& window) {
    if (window.attachedSheet()) return;
    auto* box = new QMessageBox;
    box->setIcon(QMessageBox::Warning);
    box->setText(QStringLiteral("The tmux Pane Could Not Be Read"));
    box->addButton(QStringLiteral("Close"), QMessageBox::AcceptRole);
    beginSheet(box, window);
}

void TmuxPaneSnapshotViewer::dismiss() {
    if (!sheet_) return;
    QDialog* sheet = sheet_.data();
    // Cleared before the sheet ends, so sheet() already answers null to code that runs from its
    // finished signal.
    sheet_.clear();
    end(sheet, sheetWindow_);
}

void TmuxPaneSnapshotViewer::end(QDialog* sheet, TabbedWindow* window) {
    // The window is null if it was destroyed first; the sheet is still ended.
    if (window && window->attachedSheet() == sheet) window->attachSheet(nullptr);
    sheet->done(QDialog::Accepted);
}

}  // namespace Ombry
