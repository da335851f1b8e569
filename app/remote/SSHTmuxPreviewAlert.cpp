/*
 * Sets up a two-button message box and reports its outcome as a number through a callback. The
 * constructor fixes texts, roles and keys; `run` connects the finish handler, then shows the box.
 * `run` does not wait: the answer comes later, when the dialog finishes.
 */
#include "app/remote/SSHTmuxPreviewAlert.h"

#include <QPointer>
#include <QPushButton>

#include "app/tabgroup/TabbedWindow.h"

namespace Ombry {

SSHTmuxPreviewAlert::SSHTmuxPreviewAlert(const QString& message, const QString& informative,
                                         const QString& first, const QString& second,
                                         FirstKey firstKey, Shown shown)
    : QMessageBox(QMessageBox::Warning, message, message), shown_(std::move(shown)) {
    setTextFormat(Qt::PlainText);
    setInformativeText(informative);
    first_ = addButton(first, firstKey == FirstKey::escape ? QMessageBox::RejectRole
                                                           : QMessageBox::AcceptRole);
    second_ = addButton(second, QMessageBox::ActionRole);
    // No button becomes the default by taking the focus: only the one asked for answers Return.
    first_->setAutoDefault(false);
    second_->setAutoDefault(false);
    if (firstKey == FirstKey::escape)
        setEscapeButton(first_);
    else
        setDefaultButton(first_);
}

void SSHTmuxPreviewAlert::run(TabbedWindow* sheetOn, std::function<void(int answer)> answered) {
    // Closing deletes the alert, so it must be created with `new`.
    setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TabbedWindow> window = sheetOn;
    // Connected before showing, so an answer given from within `shown_` still arrives. The window
    // is held weakly because it may close first.
    connect(this, &QDialog::finished, this, [this, window, answered = std::move(answered)] {
        // The sheet is detached before the answer goes out, leaving the window free for another
        // sheet.
        if (window && window->attachedSheet() == this) window->attachSheet(nullptr);
        const auto* clicked = clickedButton();
        const int answer = clicked == first_    ? firstAnswer
                           : clicked == second_ ? secondAnswer
                                                : otherAnswer;
        if (answered) answered(answer);
    });
    if (sheetOn) {
        sheetOn->attachSheet(this);
        open();
    } else {
        setWindowModality(Qt::ApplicationModal);
        show();
    }
    if (shown_) shown_(*this);
}

}  // namespace Ombry
