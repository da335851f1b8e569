/*
 * Asks the questions of draft recovery with modal boxes and a file dialog, each returning only
 * once it is answered. Questions with a cautious and a risky answer go through askTwo, which makes
 * the cautious one the default. The draft browser is built by browserAlert and read back by
 * browse, which finds the list by its object name and the choice by the button's text. Its answer
 * carries an index into the titles it was given, which EditorWindows uses to pick the draft.
 */
#include "app/editor/EditorRecoveryDialogs.h"

#include <QComboBox>
#include <QFileDialog>
#include <QPushButton>

#include "app/history/HistoryPrivacyAlerts.h"
#include "app/widgets/LiteralTitle.h"

namespace Ombry {
namespace {

// The pop-up of the browser's alert.
constexpr QSize popUpSize(560, 28);

// Builds a box without buttons; each caller adds its own before running it. A null window makes it
// block the whole application.
std::unique_ptr<QMessageBox> messageBox(QWidget* window, QMessageBox::Icon icon,
                                        const QString& message, const QString& informative) {
    auto box =
        std::make_unique<QMessageBox>(icon, QString(), message, QMessageBox::NoButton, window);
    // The message may be a failure reason made elsewhere, so it is shown literally and characters
    // such as "<" are not read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(informative);
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    return box;
}

// Asks with two buttons; true when the second was clicked.
bool askTwo(QWidget* window, const QString& message, const QString& informative,
            const QString& first, const QString& second) {
    const auto box = messageBox(window, QMessageBox::Warning, message, informative);
    // The first button is the only one with the reject role, so Escape picks it as well.
    QPushButton* firstButton = box->addButton(first, QMessageBox::RejectRole);
    QPushButton* secondButton = box->addButton(second, QMessageBox::AcceptRole);
    // Pressing Return at once also picks the first button. Callers must therefore pass the
    // harmless answer first and the one that acts second.
    box->setDefaultButton(firstButton);
    box->exec();
    return box->clickedButton() == secondButton;
}

}  // namespace

bool EditorRecoveryDialogs::confirmRecovery() {
    const auto box = messageBox(
        nullptr, QMessageBox::Question,
        QStringLiteral("Keep encrypted recovery copies for this document?"),
        QStringLiteral("Unsaved text and its file path will be retained encrypted on this computer "
                       "after a crash. Copies are removed when you save or discard. The "
                       "device-bound key does not provide recovery on another computer. This is an "
                       "explicit choice even in a private session."));
    QPushButton* enable =
        box->addButton(QStringLiteral("Enable Recovery"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->exec();
    // Recovery is enabled only by a click on its own button; Cancel and closing the box both give
    // false.
    return box->clickedButton() == enable;
}

// True means the editor may close although its recovery copy remains; the default, false, keeps it
// open. The reason appears as the smaller text below the message.
bool EditorRecoveryDialogs::closeRetainingCopy(QWidget* window, const QString& reason) {
    return askTwo(window, QStringLiteral("Recovery cleanup failed"), reason,
                  QStringLiteral("Keep Editor Open"),
                  literalTitle(QStringLiteral("Close & Retain Recovery Copy")));
}

// Belongs to no single window, so it blocks the whole application. Return and Escape both cancel
// quitting.
bool EditorRecoveryDialogs::quitRetainingCopies() {
    return askTwo(nullptr, QStringLiteral("Recovery copies could not be removed"),
                  QStringLiteral("Existing encrypted copies were retained. Quit while keeping "
                                 "them, or cancel quitting and resolve the recovery error."),
                  QStringLiteral("Cancel Quit"),
                  literalTitle(QStringLiteral("Quit & Retain Recovery Copies")));
}

void EditorRecoveryDialogs::failure(QWidget* window, const QString& reason) {
    const auto box = messageBox(window, QMessageBox::Warning, reason, QString());
    box->addButton(QMessageBox::Ok);
    box->exec();
}

void EditorRecoveryDialogs::notice(const QString& message, const QString& informative) {
    const auto box = messageBox(nullptr, QMessageBox::Information, message, informative);
    box->addButton(QMessageBox::Ok);
    box->exec();
}

// Only builds the box, without running it; the caller owns it.
std::unique_ptr<QMessageBox> EditorRecoveryDialogs::browserAlert(const QStringList& titles,
                                                                 std::size_t unreadableFiles) {
    QString informative = QStringLiteral(
        "Recovery opens your unsaved text for review. It never automatically writes the original "
        "file.");
    // No unreadable files add nothing, 1 adds the singular sentence, and 3 adds " 3 unreadable
    // files were retained."
    if (unreadableFiles == 1)
        informative += QStringLiteral(" %1 unreadable file was retained.").arg(unreadableFiles);
    else if (unreadableFiles > 1)
        informative += QStringLiteral(" %1 unreadable files were retained.").arg(unreadableFiles);
    auto box = messageBox(nullptr, QMessageBox::Question, QStringLiteral("Recover an editor draft"),
                          informative);
    auto* popUp = new QComboBox;
    // browse looks the list up by this name, so the two must be changed together.
    popUp->setObjectName(QStringLiteral("draftPopUp"));
    popUp->setFixedSize(popUpSize);
    popUp->addItems(titles);
    // browse recognises Recover and the discard button by their exact texts, including the
    // ellipsis. A text changed only here would no longer be matched there.
    box->addButton(QStringLiteral("Recover"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->addButton(QStringLiteral("Discard Selected Draft…"), QMessageBox::DestructiveRole);
    HistoryPrivacyAlerts::addAccessory(box.get(), popUp);
    return box;
}

EditorRecoveryDialogs::BrowserAnswer EditorRecoveryDialogs::browse(const QStringList& titles,
                                                                   std::size_t unreadableFiles) {
    const auto box = browserAlert(titles, unreadableFiles);
    box->exec();
    BrowserAnswer answer;
    const auto* popUp = box->findChild<QComboBox*>(QStringLiteral("draftPopUp"));
    // The index is -1 when the list is empty; selected then stays unset, and the caller ends
    // without touching a draft.
    if (popUp && popUp->currentIndex() >= 0) answer.selected = popUp->currentIndex();
    // A box closed without a clicked button is treated as Cancel. Cancel matches neither
    // comparison, so the choice keeps its initial value.
    const QString clicked =
        box->clickedButton() ? box->clickedButton()->text() : QStringLiteral("Cancel");
    if (clicked == QStringLiteral("Recover"))
        answer.choice = BrowserChoice::recover;
    else if (clicked == QStringLiteral("Discard Selected Draft…"))
        answer.choice = BrowserChoice::discard;
    return answer;
}

// Asked before a draft is removed for good, with Cancel as the default. The draft's path stands on
// the line above the promise about the original file.
bool EditorRecoveryDialogs::confirmDiscard(const QString& path) {
    return askTwo(nullptr, QStringLiteral("Permanently discard this recovery draft?"),
                  path + QStringLiteral("\nThe original file will not be changed."),
                  QStringLiteral("Cancel"), QStringLiteral("Discard Draft"));
}

// True only leads on to the choice of a file; nothing is created by this answer.
bool EditorRecoveryDialogs::recoverSeparately() {
    return askTwo(nullptr, QStringLiteral("Recover into a separate file"),
                  QStringLiteral("The original file changed, is unavailable, or is already open. "
                                 "Choose a new file to protect its current contents."),
                  QStringLiteral("Cancel"), QStringLiteral("Choose New File…"));
}

std::optional<QString> EditorRecoveryDialogs::chooseRecoveredFile(const QString& folder,
                                                                  const QString& proposedName) {
    QFileDialog dialog(nullptr, QStringLiteral("Recover into a separate file"),
                       folder + QStringLiteral("/") + proposedName);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // An existing name is accepted here without a question. openRecovered then refuses any path
    // that already has a file, so nothing is overwritten by confirming a prompt.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Cancelling and accepting without a file both give nothing, which openRecovered takes as
    // giving up the recovery while the draft stays.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front();
}

}  // namespace Ombry
