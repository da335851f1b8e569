// The built-in editor for one file: a text view with the line-number ruler, a status bar and a
// row of controls (save encoding, Close, Save & Close). Requests of the editor server that name
// no pane action and no split open one here; a waiting request is answered when the window
// closes with how the file ended (saved, unchanged or discarded).
//
// Windows are kept in a registry keyed by the path exactly as given: one window per path, at
// most maximumWindows at once (a closing window still counts). Everything runs on the GUI
// thread. Reading and writing the file is EditorDocument's: the window never writes otherwise.
#pragma once

#include <QCheckBox>
#include <QComboBox>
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
#include "app/widgets/TextFindBar.h"

namespace Ombry {

class TextEditorWindow final : public QWidget {
  public:
    using Reply = EditorServer::Reply;
    using Result = EditResponse::Result;

    static constexpr std::size_t maximumWindows = 16;

    // Opens (or brings forward) the window of the request's path; the reply is called once. A
    // commit message is spell checked with the services' checker (none: not spell checked), and
    // the draft is recovered through their recovery service (none: no recovery).
    static void open(const EditRequest& request, const Reply& reply,
                     const EditorWindowServices& services = {});
    // The registered window of a path, or null.
    static TextEditorWindow* find(const QString& path);
    static std::size_t openCount();
    // The registered windows in opening order.
    static std::vector<TextEditorWindow*> windows();
    // Asks about every edited window before quitting; false when the user cancelled or a save
    // failed. The windows stay open either way.
    static bool prepareForQuit();
    // Ends every window at termination: saved when it ever saved, else discarded.
    static void closeAllForTermination();

    TextEditorWindow(QString path, OmbryLibrary::EditorDocument document,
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
    QString statusText() const { return status_->text(); }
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
    // The recovery browser ("Recover Editor Drafts…", EditorRecoveryBrowser.cpp) over the
    // services' recovery; the windows it opens are handed the services. Does nothing while a
    // run is in progress or without a recovery service.
    static void showRecoveryBrowser(const EditorWindowServices& services);
    static bool recoveryBrowserRunning();
    // Opens a window for a draft: in place on an unchanged, writable, unopened original, else
    // into a new file the user picks. Never writes a file. Throws the store's or document's
    // failure.
    static void openRecovered(const OmbryLibrary::EditorDraft& draft,
                              const EditorWindowServices& services);
    // The clock of the windows' recovery schedulers made from now on (tests); null: the
    // recovery service's own.
    static void useRecoveryClock(EditorRecoveryClock* clock);
    // At shut-down: stops queuing draft work and waits, at most flushDeadline, for the draft
    // store operations already scheduled on the service to end, so none is cut off midway.
    static void flushPendingRecovery(EditorRecoveryService& service);
    static constexpr std::chrono::seconds flushDeadline{5};

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QString fileText() const;
    void changeEncoding(int index);
    void reportSaveFailure(const OmbryLibrary::EditorDocument::Failure& failure);
    void saveCopy();
    void goTo(std::int64_t line, std::optional<std::int64_t> column);
    Result endResult(Result otherwise) const { return everSaved_ ? Result::saved : otherwise; }
    void setRecoveryStatus(const QString& status, const QString& toolTip = QString());
    void closeWithRecovery(Result result);
    void switchRecoveryOff();
    // Removes every enabled window's draft before quitting; false when the user cancels.
    static bool removeDraftsForQuit();
    // With recovery_ only.
    EditorRecoveryClock& recoveryClock() const;

    QString path_;
    OmbryLibrary::EditorDocument fileDocument_;
    SyntaxKind kind_;
    EditorTextView* textView_;
    TextFindBar* findBar_;
    QLabel* status_;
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
    QCheckBox* recoveryToggle_;
    // Both null when the window was handed no recovery service.
    EditorRecoveryService* recovery_;
    std::unique_ptr<EditorRecoveryScheduler> recoveryScheduler_;
};

}  // namespace Ombry
