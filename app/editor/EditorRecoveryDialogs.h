// Every question of editor recovery goes through one presenter, the one the EditorWindows hold,
// so tests can answer them: the opt-in, the failed clean-ups, and the draft recovery browser's
// alerts and save panel. The standard one asks with message boxes (sheets on a window, else
// application-modal).
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

namespace Ombry {

class EditorRecoveryDialogs {
  public:
    enum class BrowserChoice { recover, cancel, discard };
    struct BrowserAnswer {
        BrowserChoice choice = BrowserChoice::cancel;
        std::optional<int> selected;  // the index of the chosen draft
    };

    virtual ~EditorRecoveryDialogs() = default;

    // "Keep encrypted recovery copies for this document?": true for "Enable Recovery".
    virtual bool confirmRecovery();
    // A failed clean-up when closing: true for "Close & Retain Recovery Copy".
    virtual bool closeRetainingCopy(QWidget* window, const QString& reason);
    // A failed clean-up when quitting: true for "Quit & Retain Recovery Copies".
    virtual bool quitRetainingCopies();
    // The standard alert for a failure, as a sheet on window or application-modal.
    virtual void failure(QWidget* window, const QString& reason);
    // An alert with the default button only.
    virtual void notice(const QString& message, const QString& informative);
    // "Recover an editor draft" with one pop-up item per title.
    virtual BrowserAnswer browse(const QStringList& titles, std::size_t unreadableFiles);
    // "Permanently discard this recovery draft?": true for "Discard Draft".
    virtual bool confirmDiscard(const QString& path);
    // "Recover into a separate file": true for "Choose New File…".
    virtual bool recoverSeparately();
    // The save panel for a separate file, or nothing when cancelled.
    virtual std::optional<QString> chooseRecoveredFile(const QString& folder,
                                                       const QString& proposedName);

    // The browser's alert as the standard presenter shows it (for screenshots too).
    static std::unique_ptr<QMessageBox> browserAlert(const QStringList& titles,
                                                     std::size_t unreadableFiles);
};

}  // namespace Ombry
