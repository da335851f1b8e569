// The built-in editor for one file: a text view with the line-number ruler, a status bar and a
// row of controls (save encoding, Close, Save & Close). Requests of the editor server that name
// no pane action and no split open one here; a waiting request is answered when the window
// closes with how the file ended (saved, unchanged or discarded).
//
// Windows are kept by the EditorWindows they are handed (one window per path; its presenters
// ask their questions). Everything runs on the GUI thread. Reading and writing the file is
// EditorDocument's: the window never writes otherwise.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "OmbryLibrary/editor/EditRequest.h"
#include "OmbryLibrary/editor/EditResponse.h"
#include "OmbryLibrary/editor/EditorDraft.h"
#include "OmbryLibrary/files/EditorDocument.h"
#include "app/editor/EditorLineEndings.h"
#include "app/editor/EditorRecoveryScheduler.h"
#include "app/editor/EditorServer.h"
#include "app/editor/EditorSyntaxKind.h"
#include "app/editor/EditorTextView.h"
#include "app/editor/EditorWindowServices.h"
#include "app/editor/EditorWindows.h"
#include "app/widgets/PriorityStatusLabel.h"
#include "app/widgets/TextFindBar.h"

namespace Ombry {

class TextEditorWindow final : public QWidget {
  public:
    using Reply = EditorServer::Reply;
    using Result = EditResponse::Result;

    // Joins windows until it closes. A commit message is spell checked with the services'
    // checker (none: not spell checked), and the draft is recovered through their recovery
    // service (none: no recovery).
    TextEditorWindow(QString path, OmbryLibrary::EditorDocument document, EditorWindows& windows,
                     const EditorWindowServices& services = {});
    ~TextEditorWindow() override;

    // Shows the window; with a line, moves the caret to line and column (1-based, UTF-16 units).
    void present(std::optional<std::int64_t> line, std::optional<std::int64_t> column);
    bool isEdited() const;
    // Writes the file; false after a failure (reported in an alert), the edits kept.
    bool save();
    void saveAndClose();
    // The Close button and the window's close: asks about unsaved changes.
    void closePressed();
    void finish(Result result);
    void closeNow(Result result);
    void refreshStatus();

    const QString& path() const { return path_; }
    SyntaxKind kind() const { return kind_; }
    bool isReadOnly() const { return readOnly_; }
    EditorTextView* textView() const { return textView_; }
    TextFindBar* findBar() const { return findBar_; }
    // The whole status line, and the part of it that shows at the window's width.
    QString statusText() const { return status_->fullText(); }
    QString shownStatusText() const { return status_->text(); }
    QComboBox* encodingMenu() const { return encodingMenu_; }
    QPushButton* saveAndCloseButton() const { return saveAndCloseButton_; }
    QPushButton* closeButton() const { return closeButton_; }
    void addWaiter(Reply reply) { waiters_.push_back(std::move(reply)); }

    // Encrypted recovery (TextEditorRecovery.cpp): the opt-in checkbox's action, the draft work
    // queued after every change, and what the status bar says of the draft.
    void toggleRecovery(bool on);
    void scheduleRecovery();
    const VarekAICore::UUID& recoveryID() const { return recoveryID_; }
    bool recoveryEnabled() const { return recoveryEnabled_; }
    const QString& recoveryStatus() const { return recoveryStatus_; }
    QCheckBox* recoveryToggle() const { return recoveryToggle_; }
    QString statusToolTip() const { return status_->toolTip(); }
  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Opens, recovers into, asks about and closes its windows.
    friend class EditorWindows;

    QString fileText() const;
    void changeEncoding(int index);
    void reportSaveFailure(const OmbryLibrary::EditorDocument::Failure& failure);
    void saveCopy();
    void goTo(std::int64_t line, std::optional<std::int64_t> column);
    Result endResult(Result otherwise) const { return everSaved_ ? Result::saved : otherwise; }
    void setRecoveryStatus(const QString& status, const QString& toolTip = QString());
    // A recovery copy that could not be written or removed: kept in view however narrow the
    // window, the failure's sentence as the tool tip.
    void setRecoveryWarning(const QString& status, const QString& sentence = QString());
    void closeWithRecovery(Result result);
    void switchRecoveryOff();
    // Its windows' presenters (only while it keeps the window).
    EditorDialogs& dialogs() const;
    EditorRecoveryDialogs& recoveryDialogs() const;
    // With recovery_ only.
    EditorRecoveryClock& recoveryClock() const;

    // Null once they went (a closed window still waiting to be deleted).
    QPointer<EditorWindows> windows_;
    QString path_;
    OmbryLibrary::EditorDocument fileDocument_;
    SyntaxKind kind_;
    EditorTextView* textView_;
    TextFindBar* findBar_;
    PriorityStatusLabel* status_;
    // The status and the controls on one row when they fit beside the status's must-keep
    // parts, else the encoding and the buttons on a second row.
    QGridLayout* controls_ = nullptr;
    bool controlsOnTwoRows_ = false;
    void arrangeControls();
    QComboBox* encodingMenu_;
    QPushButton* closeButton_;
    QPushButton* saveAndCloseButton_;
    std::vector<Reply> waiters_;
    std::optional<OmbryLibrary::EditorDocument::Encoding> conversion_;
    QString savedText_;
    bool everSaved_ = false;
    bool closing_ = false;
    bool readOnly_ = false;
    // Why the window is read-only although the file may be written, shown in the status bar.
    QString readOnlyReason_;
    EditorLineEndings::Style lineEndings_ = EditorLineEndings::Style::lf;
    QPointer<QWidget> returnTo_;
    VarekAICore::UUID recoveryID_ = VarekAICore::UUID::random();
    bool recoveryEnabled_ = false;
    QString recoveryStatus_ = QStringLiteral("recovery off");
    bool recoveryWarning_ = false;
    // The sentence of the recovery's last failure, the status line's tool tip.
    QString recoveryToolTip_;
    QCheckBox* recoveryToggle_;
    // Both null when the window was handed no recovery service.
    EditorRecoveryService* recovery_;
    std::unique_ptr<EditorRecoveryScheduler> recoveryScheduler_;
};

}  // namespace Ombry
